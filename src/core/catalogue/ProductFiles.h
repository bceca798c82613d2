#pragma once

#include <QString>

// The names of the files and folders of a root and of this program. The product and every machine
// that shares a root rely on them, so each is written here once and nowhere else.
namespace orq::product {

// The folder of a root that holds one folder per base.
inline const QString BasesFolder = QStringLiteral("ORQ_DADOS");
// A base's Firebird database and its data file.
inline const QString DatabaseFile = QStringLiteral("ORQ.FDB");
inline const QString DataFile = QStringLiteral("SYSTEM.DAT");

// This program's own files: the catalogue cache in each root and the known roots beside us.
inline const QString CatalogueFile = QStringLiteral("ORQDados.csv");
inline const QString HostsFile = QStringLiteral("ORQDados.Hosts.txt");

} // namespace orq::product
