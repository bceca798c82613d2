#include "maintenance/StateSuffix.h"

#include "system/PathParts.h"

namespace orq {

const QString& stateCodeText() {
    static const QString text =
        QStringLiteral("_RO_AC_AM_RR_PA_AP_TO_MA_PI_CE_RN_PB_PE_AL_SE_BA_MG_ES_RJ_SP_PR_SC_RS_MS_"
                       "MT_GO_DF");
    return text;
}

bool countsAsSuffixed(const QString& caption) {
    const QString tail = caption.right(3);
    return !tail.isEmpty() && stateCodeText().contains(tail);
}

QString databaseFolder(const QString& databasePath) {
    return sys::directoryPart(databasePath, sys::Separators::AnyForm);
}

bool endsWithSuffix(const QString& folder, const QString& suffix) {
    return folder.right(3) == suffix;
}

QString suffixRenameProblem(const QString& folder, const QString& caption, const QString& code) {
    // The folder is a native path here: a colon inside a folder's name is part of that name, and
    // only a drive ("C:") at the end names no folder of a base.
    const QString name =
        folder.mid(std::max(folder.lastIndexOf(u'\\'), folder.lastIndexOf(u'/')) + 1);
    if (name.isEmpty() || name != caption || folder.endsWith(u':'))
        return QStringLiteral("A pasta \"%1\" não é a da base \"%2\" e não foi renomeada")
            .arg(folder, caption);
    // A code that could name another folder, or none, must not become part of a folder name.
    bool unusable = code == u"." || code == u"..";
    for (QChar c : code)
        unusable =
            unusable || c.unicode() < 32 || sys::isPathSeparator(c, sys::Separators::AnyForm);
    if (unusable)
        return QStringLiteral("O código de UF \"%1\" da base \"%2\" não serve para nome de pasta "
                              "e a pasta não foi renomeada")
            .arg(code, caption);
    return QString();
}

} // namespace orq
