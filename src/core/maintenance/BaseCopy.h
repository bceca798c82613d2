#pragma once

#include <QDateTime>
#include <QString>

#include <functional>

// The copy commands: a new base as a copy of another under the same root, and a base fetched
// from a server root into the local bases beside the program. Paths are Windows-form texts
// built by concatenation, as everywhere else; the platform maps them.
namespace orq {

// root\ORQ_DADOS\name, and the base's two files in it.
QString basePath(const QString& root, const QString& name);
QString baseDatabasePath(const QString& root, const QString& name);
QString baseDataFilePath(const QString& root, const QString& name);

// The local bases lie beside the program: programFolder\ORQ_DADOS\name.
QString localBasePath(const QString& programFolder, const QString& name);

// "yyyymmddhhnnss" of a local time, the name under which a replaced local database is kept.
QString copyStamp(const QDateTime& localTime);
// localBaseFolder\<stamp>_ORQ.FDB
QString keptDatabasePath(const QString& localBaseFolder, const QDateTime& localTime);

// Why a typed name cannot name a new base folder, in words for the user; empty when it can.
// A base folder must stay inside ORQ_DADOS and open on the Windows machines that share the
// root: no path or reserved characters, not "." or "..", no blank or dot at the end, no device
// name, and no longer than a folder name may be.
QString newBaseNameProblem(const QString& name);

// Copies one file into place whole; false when the copy was cancelled or failed, in which case
// the copier has told the user what failed. Never replaces an existing target when failIfExists.
using FileCopier =
    std::function<bool(const QString& source, const QString& target, bool failIfExists)>;

// A yes/no question a command puts to the user before it goes on. No, the answer that leaves
// everything as it is, is the one offered.
struct Question {
    QString title;
    QString text;
};
// Puts the question to the user; true when the answer is Yes.
using Asker = std::function<bool(const Question&)>;

// What a copy command asks before copying a database that a server has open: its pages may come
// from different moments.
Question inUseCopyQuestion(const QString& title, const QString& name);

// "Nova Base": the folder root\ORQ_DADOS\newName with copies of the source base's ORQ.FDB and
// SYSTEM.DAT. Throws the name's problem before anything is created. When a server has the
// source's database open, asks first (titled "Nova Base"); No creates nothing. An existing
// folder or file is never overwritten, and a missing source file is simply not copied: the
// refresh that follows shows what exists. False only when the question was answered No.
bool createNewBase(const QString& root, const QString& sourceName, const QString& newName,
                   const FileCopier& copy, const Asker& ask);

// "Copiar para mim": the base's ORQ.FDB from the root into the local base of the same name,
// keeping the local file it replaces as <stamp>_ORQ.FDB, the stamp read from the clock when the
// copy is whole. The copy goes to a hidden file beside the local database first; only a whole
// copy changes the local base, and then the local base has its database at every moment.
// Refuses (throws), before copying, when the source is missing, when source and local file are
// the same file, and when the local database is open here (the product has it); when a server
// has the source open, asks first (titled "Copiar Base"). Returns true when the new file is in
// place; false when the question was answered No or the copy was cancelled or failed, and then
// the local base is as it was. After the copy, throws, leaving the local base as it was, when
// the local database was opened meanwhile, when a file was already kept under this second's
// stamp, or when the local file cannot be moved aside.
bool fetchBase(const QString& root, const QString& programFolder, const QString& name,
               const std::function<QDateTime()>& localNow, const FileCopier& copy,
               const Asker& ask);

// The hidden file a fetch copies into before it changes the local base.
QString incomingDatabasePath(const QString& localBaseFolder);

} // namespace orq
