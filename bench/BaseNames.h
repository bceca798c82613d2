#pragma once

// Base names shaped like the real ones, for the benchmarks: the sort and the filter take other
// paths for plain ASCII names than for names with accents and lower case, so both are timed.
//   mixed: about 70% "SP_CONSTRUTORA_00017", 15% "sp_comercio 17" (lower case and a blank)
//          and 15% "Construções São João SP 17" (accents and blanks);
//   ascii: "BASE_" and seven digits.
// bench/window_timing.cpp writes the same mix in Windows-1252.

#include <QString>

namespace orqbench {

enum class Names { Ascii = 0, Mixed = 1 };

inline QString baseName(int n, Names names) {
    if (names == Names::Ascii)
        return QStringLiteral("BASE_%1").arg(n, 7, 10, QChar(u'0'));
    static const char* const states[] = {"SP", "RJ", "MG", "PR", "RS",
                                         "BA", "SC", "GO", "PE", "CE"};
    static const char* const upper[] = {"CONSTRUTORA", "COMERCIO",     "TRANSPORTES",
                                        "METALURGICA", "AGROPECUARIA", "INDUSTRIA",
                                        "SERVICOS",    "DISTRIBUIDORA"};
    static const char* const lower[] = {"comercio", "padaria", "mercado", "oficina", "farmacia"};
    static const char16_t* const accented[] = {u"Construções São João",
                                               u"Comércio Ávila",
                                               u"Padaria Coração",
                                               u"Indústria Irmãos Gonçalves",
                                               u"Transportes Rápido Paraná",
                                               u"Farmácia Popular Ceará",
                                               u"Distribuidora Açaí",
                                               u"Metalúrgica União",
                                               u"Paçoca do Avô"};
    const QString state = QString::fromLatin1(states[n % 10]);
    const int kind = n % 20;
    if (kind < 14)
        return QStringLiteral("%1_%2_%3")
            .arg(state, QString::fromLatin1(upper[(n / 10) % 8]))
            .arg(n, 5, 10, QChar(u'0'));
    if (kind < 17)
        return QStringLiteral("%1_%2 %3")
            .arg(state.toLower(), QString::fromLatin1(lower[(n / 10) % 5]))
            .arg(n);
    return QStringLiteral("%1 %2 %3").arg(QString::fromUtf16(accented[(n / 10) % 9]), state).arg(n);
}

} // namespace orqbench
