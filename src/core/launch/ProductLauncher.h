#pragma once

#include "catalogue/ProductFiles.h"
#include "launch/Product.h"

#include <QString>

#include <optional>

namespace orq {

// Starts the product by bare name (in firstFolder, our own program's, then on PATH), detached,
// without arguments, in our current directory; the base it opens comes only through orqcon.ini.
// Returns nothing on success, else the system's text for why it could not start (a missing
// program reads as "file not found"). Never throws: a failed start is shown and the caller
// goes on.
std::optional<QString> launchProduct(const QString& program, const QString& firstFolder);

// A system message as the error display wants it: trailing line ends, blanks, control
// characters and full stops removed (the display adds its own full stop).
QString trimSystemMessage(const QString& message);

} // namespace orq
