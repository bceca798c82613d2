#pragma once

#include <QString>

#include <optional>

namespace orq::sys {

// Private-profile (INI) files in the dialect of the original platform's profile calls.
// QSettings is not fit for this: it escapes backslashes, reorders, drops comments and rewrites
// keys it never touched, and the product reads the same file.
//
// The profile calls to mirror are those the product reads the file with (the Windows semantics
// as Wine implements them, since the product runs under Wine): every read here gives what they
// give for the same file, and every key written here reads back through them as written.
//
// - Lines end at LF (a CR before it is part of the break); where no LF follows any more, a CR
//   alone ends a line.
// - A line is a section header ("[name]", up to its last "]"), blank, or a key: "name=value", or
//   a bare "name" without "=", which is that key holding no value. Comments are no exception: a
//   line starting with ";" is a key whose name starts with ";".
// - Section and key names match trimmed, with letter case ignored (ASCII and Latin letters
//   alike). The first section of a name is the only one searched, and its first key of a name
//   is the key: a bare key line hides a later one of the same name.
// - A read trims ASCII white space around the value and drops one pair of surrounding quotes
//   (single or double); a value is read as at most 2047 characters. A missing (or unreadable)
//   file, section or key, and a bare key, read as nothing (the calls give back the caller's
//   default); a key with nothing after its "=" as the empty text.
// - A write changes only its own line (a bare key line becomes "name=value"), or appends the key
//   at the end of its section, or the section at the end of the file; every other byte stays,
//   comments, blank lines and order included. New lines end in CR LF. Values are stored as
//   given, without escaping.
// - Encoding: a file that starts with a byte-order mark (UTF-8, UTF-16 LE or BE) is read and
//   written in that encoding, mark kept; any other file is Windows-1252.
// - The file is replaced atomically by sys::writeFile (temporary file in the same folder, flushed
//   to disk, then renamed over it, keeping its permissions), so a crash never leaves it half
//   written. A failed write throws Error::unableToWrite(path) and leaves the old file as it was.
//
// Paths are Windows-form texts (see Paths.h).
class PrivateProfile {
public:
    static constexpr qsizetype MaxValueLength = 2047;

    static std::optional<QString> read(const QString& path, const QString& section,
                                       const QString& key);
    static void write(const QString& path, const QString& section, const QString& key,
                      const QString& value);
};

} // namespace orq::sys
