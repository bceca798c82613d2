#include "maintenance/BaseCopy.h"

#include "catalogue/BaseScan.h"
#include "catalogue/ProductFiles.h"
#include "system/DatabaseUse.h"
#include "system/Error.h"
#include "system/FileSystem.h"

#include <QFile>

#include <array>
#include <cerrno>
#include <utility>

namespace orq {

namespace {

// What a Windows file name may not hold, besides the control characters.
constexpr QStringView kForbidden = u"\\/:*?\"<>|";

bool isWindowsDeviceName(const QString& name) {
    // The device names stay devices with any extension: "CON.txt" opens the console.
    const QString stem = name.section(u'.', 0, 0).toUpper();
    static const std::array<QStringView, 4> plain{u"CON", u"PRN", u"AUX", u"NUL"};
    for (QStringView device : plain) {
        if (stem == device)
            return true;
    }
    return stem.size() == 4 && (stem.startsWith(u"COM") || stem.startsWith(u"LPT")) &&
           stem[3] >= u'1' && stem[3] <= u'9';
}

// The most a folder name may be: 255 UTF-16 units on Windows, 255 bytes here.
constexpr qsizetype kMaxNameLength = 255;

} // namespace

QString basePath(const QString& root, const QString& name) {
    return basesFolderPath(root) + u'\\' + name;
}

QString baseDatabasePath(const QString& root, const QString& name) {
    return basePath(root, name) + u'\\' + product::DatabaseFile;
}

QString baseDataFilePath(const QString& root, const QString& name) {
    return basePath(root, name) + u'\\' + product::DataFile;
}

QString localBasePath(const QString& programFolder, const QString& name) {
    return basePath(programFolder, name);
}

QString copyStamp(const QDateTime& localTime) {
    return localTime.toString(QStringLiteral("yyyyMMddHHmmss"));
}

QString keptDatabasePath(const QString& localBaseFolder, const QDateTime& localTime) {
    return localBaseFolder + u'\\' + copyStamp(localTime) + u'_' + product::DatabaseFile;
}

QString newBaseNameProblem(const QString& name) {
    if (name.trimmed().isEmpty())
        return QStringLiteral("Informe um nome para a nova base");
    if (name == u"." || name == u"..")
        return QStringLiteral("O nome da base não pode ser \".\" nem \"..\"");
    for (QChar c : name) {
        if (c.unicode() < 32 || kForbidden.contains(c))
            return QStringLiteral("O nome da base não pode conter \\ / : * ? \" < > | nem "
                                  "caracteres de controle");
    }
    if (name.back() == u' ' || name.back() == u'.')
        return QStringLiteral("O nome da base não pode terminar em espaço nem em ponto");
    if (isWindowsDeviceName(name))
        return QStringLiteral("\"%1\" é um nome reservado do Windows e não pode nomear uma base")
            .arg(name);
    if (name.size() > kMaxNameLength || QFile::encodeName(name).size() > kMaxNameLength)
        return QStringLiteral("O nome da base é longo demais (no máximo %1 caracteres)")
            .arg(kMaxNameLength);
    return QString();
}

Question inUseCopyQuestion(const QString& title, const QString& name) {
    return {title, QStringLiteral("A base \"%1\" está aberta no servidor Firebird (o ORQ ou outro "
                                  "programa a está usando). Uma cópia feita agora pode sair "
                                  "inconsistente.\n\nCopiar mesmo assim?")
                       .arg(name)};
}

QString incomingDatabasePath(const QString& localBaseFolder) {
    return localBaseFolder + QStringLiteral("\\.") + product::DatabaseFile +
           QStringLiteral(".copia");
}

bool createNewBase(const QString& root, const QString& sourceName, const QString& newName,
                   const FileCopier& copy, const Asker& ask) {
    if (const QString problem = newBaseNameProblem(newName); !problem.isEmpty())
        throw Error(problem);
    if (sys::databaseUse(baseDatabasePath(root, sourceName)) == sys::DatabaseUse::InUse &&
        !ask(inUseCopyQuestion(QStringLiteral("Nova Base"), sourceName)))
        return false;
    // An existing folder is fine: it is the base of that name, and nothing in it is replaced.
    [[maybe_unused]] const sys::Status created = sys::createFolder(basePath(root, newName));
    const auto copyIfMissing = [&](const QString& source, const QString& target) {
        if (sys::fileExists(source) && !sys::lookup(target))
            copy(source, target, true);
    };
    copyIfMissing(baseDatabasePath(root, sourceName), baseDatabasePath(root, newName));
    copyIfMissing(baseDataFilePath(root, sourceName), baseDataFilePath(root, newName));
    return true;
}

namespace {

// The product opens its local bases through the Firebird server of this machine: a database the
// server has open must not be moved from under it.
void refuseIfOpenHere(const QString& name, const QString& local) {
    if (sys::databaseUse(local) == sys::DatabaseUse::InUse)
        throw Error(QStringLiteral("A base \"%1\" deste computador está aberta no ORQ (\"%2\" "
                                   "está em uso). Feche o ORQ e tente de novo; nada foi copiado")
                        .arg(name, local));
}

// Folders a fetch made for a local base that did not exist, taken back when nothing lands in
// them, so a fetch that does not complete leaves no empty base behind.
class MadeFolders {
public:
    void make(const QString& folder) {
        if (!sys::folderExists(folder) && sys::createFolder(folder).ok())
            m_made.prepend(folder);
    }
    void keep() { m_made.clear(); }
    ~MadeFolders() {
        for (const QString& folder : m_made) {
            [[maybe_unused]] const sys::Status removed = sys::removeFolder(folder);
        }
    }

private:
    QStringList m_made;
};

// The copy beside the local database until it is renamed into place; removed on every other way
// out.
class Incoming {
public:
    explicit Incoming(QString path) : m_path(std::move(path)) {}
    ~Incoming() {
        if (!m_path.isEmpty()) {
            [[maybe_unused]] const sys::Status removed = sys::removeFile(m_path);
        }
    }
    const QString& path() const { return m_path; }
    void landed() { m_path.clear(); }

private:
    QString m_path;
};

} // namespace

bool fetchBase(const QString& root, const QString& programFolder, const QString& name,
               const std::function<QDateTime()>& localNow, const FileCopier& copy,
               const Asker& ask) {
    const QString source = baseDatabasePath(root, name);
    if (!sys::fileExists(source))
        throw Error(QStringLiteral("Arquivo não encontrado: \"%1\"").arg(source));
    const QString localFolder = localBasePath(programFolder, name);
    const QString local = localFolder + u'\\' + product::DatabaseFile;
    // The root box shows our own root: moving the local file aside would take the source away.
    if (sys::sameFile(source, local))
        throw Error(QStringLiteral("A base \"%1\" já é a deste computador: \"%2\" e \"%3\" são o "
                                   "mesmo arquivo, nada foi copiado")
                        .arg(name, source, local));
    refuseIfOpenHere(name, local);
    if (sys::databaseUse(source) == sys::DatabaseUse::InUse &&
        !ask(inUseCopyQuestion(QStringLiteral("Copiar Base"), name)))
        return false;

    // A program folder that never held a base gets its ORQ_DADOS as well.
    MadeFolders folders;
    folders.make(basesFolderPath(programFolder));
    folders.make(localFolder);
    // One a killed fetch left behind is of no use: this copy starts afresh.
    const QString incomingPath = incomingDatabasePath(localFolder);
    [[maybe_unused]] const sys::Status stale = sys::removeFile(incomingPath);
    if (!copy(source, incomingPath, true))
        return false;
    Incoming incoming(incomingPath);

    // The copy is whole: only now does the local base change, and the kept file's stamp is the
    // moment it is set aside.
    if (sys::lookup(local)) {
        refuseIfOpenHere(name, local);
        const QString kept = keptDatabasePath(localFolder, localNow());
        const sys::Status replaced = sys::replaceFileKeepingOld(incoming.path(), local, kept);
        if (replaced.error() == EEXIST)
            throw Error(
                QStringLiteral("Já existe uma cópia guardada neste segundo (\"%1\"); a base "
                               "local não foi alterada. Tente de novo em um instante")
                    .arg(kept));
        if (!replaced.ok())
            throw Error(QStringLiteral("Não foi possível guardar \"%1\" como \"%2\". %3")
                            .arg(local, kept, systemErrorText(replaced.error())));
    } else if (const sys::Status moved = sys::moveFile(incoming.path(), local); !moved.ok()) {
        throw Error(QStringLiteral("Não foi possível renomear \"%1\" para \"%2\". %3")
                        .arg(incoming.path(), local, systemErrorText(moved.error())));
    }
    incoming.landed();
    folders.keep();
    return true;
}

} // namespace orq
