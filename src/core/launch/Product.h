#pragma once

#include <QString>

// What this program knows of the product it starts: facts the product fixes, each written here
// once and nowhere else.
namespace orq::product {

// The product's program, started by bare name and ended by that name.
inline const QString Program = QStringLiteral("ORQ7.exe");
// The product's connection file, beside the running program.
inline const QString ConnectionFile = QStringLiteral("orqcon.ini");
// The title of the product's wait window, open while it prepares a base.
inline const QString WaitWindowTitle = QStringLiteral("Aguarde...");

} // namespace orq::product
