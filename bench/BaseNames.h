#pragma once

// Base names shaped like the real ones, for the benchmarks: the sort and the filter take other
// paths for plain ASCII names than for names with accents and lower case, so both are timed.
//   mixed: about 70% "SP_CONSTRUTORA_00017", 15% "sp_comercio 17" (lower case and a blank)
//          and 15% "Construções São João SP 17" (accents and blanks);
//   ascii: "BASE_" and seven digits.
// The names are made in Latin-1, which for these letters is also the Windows-1252 the catalogue
// holds, so bench/window_timing (built without Qt) writes them as they are.

#include <cstdio>
#include <string>

#ifdef QT_CORE_LIB
#include <QString>
#endif

namespace orqbench {

enum class Names { Ascii = 0, Mixed = 1 };

inline std::string baseNameLatin1(int n, Names names) {
    char name[96];
    if (names == Names::Ascii) {
        std::snprintf(name, sizeof name, "BASE_%07d", n);
        return name;
    }
    static const char* const states[] = {"SP", "RJ", "MG", "PR", "RS",
                                         "BA", "SC", "GO", "PE", "CE"};
    static const char* const upper[] = {"CONSTRUTORA", "COMERCIO",     "TRANSPORTES",
                                        "METALURGICA", "AGROPECUARIA", "INDUSTRIA",
                                        "SERVICOS",    "DISTRIBUIDORA"};
    static const char* const lower[] = {"comercio", "padaria", "mercado", "oficina", "farmacia"};
    // \xe7 ç, \xf5 õ, \xe3 ã, \xe9 é, \xfa ú, \xe1 á, \xc1 Á, \xed í, \xf4 ô.
    static const char* const accented[] = {"Constru\xe7\xf5"
                                           "es S\xe3o Jo\xe3o",
                                           "Com\xe9rcio \xc1vila",
                                           "Padaria Cora\xe7\xe3o",
                                           "Ind\xfastria Irm\xe3os Gon\xe7\x61lves",
                                           "Transportes R\xe1pido Paran\xe1",
                                           "Farm\xe1\x63ia Popular Cear\xe1",
                                           "Distribuidora A\xe7\x61\xed",
                                           "Metal\xfargica Uni\xe3o",
                                           "Pa\xe7oca do Av\xf4"};
    const char* state = states[n % 10];
    const int kind = n % 20;
    if (kind < 14)
        std::snprintf(name, sizeof name, "%s_%s_%05d", state, upper[(n / 10) % 8], n);
    else if (kind < 17)
        std::snprintf(name, sizeof name, "%c%c_%s %d", state[0] + 32, state[1] + 32,
                      lower[(n / 10) % 5], n);
    else
        std::snprintf(name, sizeof name, "%s %s %d", accented[(n / 10) % 9], state, n);
    return name;
}

#ifdef QT_CORE_LIB
inline QString baseName(int n, Names names) {
    return QString::fromLatin1(baseNameLatin1(n, names));
}
#endif

} // namespace orqbench
