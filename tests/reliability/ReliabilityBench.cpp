/*
 * Builds the bench the reliability tests drive: a pt_BR list with a BaseChooser over a program
 * folder and a root, plus the bytes each written file (orqcon.ini, the known-roots file, the
 * catalogue) starts from and the step that writes it again. prepare puts a file's first content in
 * place, and each writeNext call makes the chooser rewrite that file with content that differs
 * from the step before. Bench::catalogue keeps the two large catalogues by version parity, so
 * repeated steps do not rebuild them. Notices the chooser emits gather in Bench::notices for later
 * comparison.
 */
#include "ReliabilityBench.h"

#include "catalogue/BaseScan.h"
#include "catalogue/CatalogueLine.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/Roots.h"
#include "launch/Product.h"
#include "system/TextEncoding.h"
#include "system/TextList.h"

#include <QDir>
#include <QFile>

using namespace orq;

namespace orqtest {

// The empty string after the switch is reached only for a value outside the three enumerators.
QString fileName(WrittenFile file) {
    switch (file) {
    case WrittenFile::Ini:
        return orq::product::ConnectionFile;
    case WrittenFile::Hosts:
        return orq::product::HostsFile;
    case WrittenFile::Catalogue:
        return orq::product::CatalogueFile;
    }
    return QString();
}

QString shortName(WrittenFile file) {
    switch (file) {
    case WrittenFile::Ini:
        return QStringLiteral("ini");
    case WrittenFile::Hosts:
        return QStringLiteral("hosts");
    case WrittenFile::Catalogue:
        return QStringLiteral("catalogue");
    }
    return QString();
}

// The reverse of shortName, e.g. "hosts" gives WrittenFile::Hosts; any other text, including
// "Hosts" (the comparison is case-sensitive), gives nullopt.
std::optional<WrittenFile> writtenFileNamed(const QString& name) {
    for (const WrittenFile file : {WrittenFile::Ini, WrittenFile::Hosts, WrittenFile::Catalogue}) {
        if (shortName(file) == name)
            return file;
    }
    return std::nullopt;
}

// The list and the chooser share the pt_BR regional settings, and the chooser works on this very
// list.
Bench::Bench(const QString& programFolder_, const QString& root_)
    : programFolder(programFolder_), root(root_),
      ptBR(sys::RegionalSettings::forLocale(QLocale(QStringLiteral("pt_BR")))), list(ptBR),
      chooser(list, programFolder, ptBR) {
    list.addColumn(QStringLiteral("Nome"), 356);
    list.addColumn(QStringLiteral("Data/Hora"), 115);
    list.addColumn(QStringLiteral("Tamanho"), 86);
    // Each notice is kept whole so a test can compare the full messages after its step.
    QObject::connect(&chooser, &BaseChooser::notice,
                     [this](const QString& message) { notices << message; });
}

QString Bench::iniPath() const {
    return programFolder + u'/' + orq::product::ConnectionFile;
}

QString Bench::hostsPath() const {
    return orq::hostsFilePath(programFolder);
}

QString Bench::cataloguePath() const {
    return root + u'/' + orq::product::CatalogueFile;
}

// The catalogue lives in the root; orqcon.ini and the known-roots file live in the program folder.
QString Bench::folderOf(WrittenFile file) const {
    return file == WrittenFile::Catalogue ? root : programFolder;
}

QString Bench::pathOf(WrittenFile file) const {
    return folderOf(file) + u'/' + fileName(file);
}

QStringList Bench::names() const {
    QStringList out;
    for (int i = 0; i < list.rowCount(); ++i)
        out << list.row(i).caption();
    return out;
}

// Only two catalogues exist, chosen by parity: steps 4 and 6 both use slot 0. Each is built on
// first use and then kept, so later calls return the same lines without rebuilding them.
const QStringList& Bench::catalogue(int version) {
    std::optional<QStringList>& lines = m_catalogues[version % 2];
    if (!lines)
        lines = catalogueLines(version % 2);
    return *lines;
}

// Selects the row whose caption is base and enters it under root, which is how a step changes
// CAMINHO in orqcon.ini.
void Bench::enter(const QString& base) {
    list.setSelectedRow(chooser.findRowByCaption(base));
    chooser.EnterSelectedBase(root);
}

// An orqcon.ini with a comment line, blanks around "=", a trailing comment and other sections, so
// a write that changes CAMINHO is also checked for keeping the rest; the base name is encoded as
// ANSI.
QByteArray iniWithBase(const QString& base) {
    return "; orqcon.ini do ORQ 7\r\n"
           "[SERVIDOR]\r\n"
           "NOME=localhost\r\n"
           "\r\n"
           "[ORQ]\r\n"
           "CAMINHO=C:\\Varnelo\\ORQ_7\\ORQ_DADOS\\" +
           sys::encodeAnsi(base) +
           "\\ORQ.FDB\r\n"
           "USUARIO = SYSDBA ; padrao\r\n"
           "\r\n"
           "[Janela]\r\n"
           "Maximizada=1\r\n";
}

// Even steps give BASE_A, odd ones a name with a blank, a comma and an accent, which the catalogue
// has to quote.
QString iniBase(int step) {
    return step % 2 == 0 ? QStringLiteral("BASE_A") : QStringLiteral("Base B, São Paulo");
}

// Lists both names iniBase gives, so entering either one finds its row.
QByteArray catalogueOfIniBases() {
    QByteArray bytes;
    for (int step = 0; step < 2; ++step) {
        bytes += sys::encodeAnsi(
                     orq::encodeCatalogueLine({iniBase(step), QStringLiteral("05/03/2013 14:07:09"),
                                               QStringLiteral("1.234,56")})) +
                 "\r\n";
    }
    return bytes;
}

// A UNC-form root, e.g. i = 3 gives \\servidor3\orq\ORQ_7.
QString hostRoot(int i) {
    return QStringLiteral("\\\\servidor%1\\orq\\ORQ_7").arg(i);
}

// Roots 0 to n-1, one per CRLF line; the text is plain ASCII, so Latin-1 encodes it as is.
QByteArray hostsWithRoots(int n) {
    QByteArray bytes;
    for (int i = 0; i < n; ++i)
        bytes += hostRoot(i).toLatin1() + "\r\n";
    return bytes;
}

namespace {

// Appends the number in at least this many digits, as dates, times and decimals show it.
void appendNumber(QString& text, int number, int width = 2) {
    // Digits are gathered least significant first and then appended in reverse after the zero
    // padding: 7 with width 2 gives "07", 123 with width 2 gives "123". Twelve slots hold every
    // digit of a non-negative int.
    char digits[12];
    int length = 0;
    do {
        digits[length++] = char('0' + number % 10);
        number /= 10;
    } while (number > 0);
    for (int i = length; i < width; ++i)
        text += u'0';
    while (length > 0)
        text += QLatin1Char(digits[--length]);
}

} // namespace

// Built a character at a time: the writer makes one at every start, and a kill test starts it a
// hundred times.
QStringList catalogueLines(int version) {
    // For i = 3725 and version 0 the line is "Base 003725 São Paulo","05/03/2013
    // 01:02:05","11175,25": hour 3725/3600 = 1, minute 62 % 60 = 2, second 3725 % 60 = 5, size
    // 3725 * 3 = 11175 with 25 after the comma. Version 1 has another date and multiplies by 4, so
    // every line differs between the two versions.
    QStringList lines;
    constexpr int count = 100000;
    lines.reserve(count);
    const QString day =
        version == 0 ? QStringLiteral("05/03/2013 ") : QStringLiteral("17/11/2024 ");
    for (int i = 0; i < count; ++i) {
        // What encodeCatalogueLine gives for the name, the date and time, and the size: each
        // holds a blank or a comma, so each is quoted.
        QString line;
        line.reserve(64);
        line += QStringLiteral("\"Base ");
        appendNumber(line, i, 6);
        line += QStringLiteral(" São Paulo\",\"");
        line += day;
        appendNumber(line, i / 3600 % 24);
        line += u':';
        appendNumber(line, i / 60 % 60);
        line += u':';
        appendNumber(line, i % 60);
        line += QStringLiteral("\",\"");
        // Width 1: the whole part of the size is not padded.
        appendNumber(line, i * (version + 3), 1);
        line += u',';
        appendNumber(line, i % 100);
        line += u'"';
        lines.append(std::move(line));
    }
    return lines;
}

// The bytes a TextList gives for that version's lines.
QByteArray catalogueBytes(int version) {
    sys::TextList list;
    list.lines = catalogueLines(version);
    return list.toBytes();
}

namespace {

// Makes the parent folders first; a failure at any stage, including a short write, ends the
// process, since every later step depends on this file.
void writeBytesOrDie(const QString& path, const QByteArray& bytes) {
    QFile out(path);
    if (!QDir().mkpath(QFileInfo(path).path()) || !out.open(QIODevice::WriteOnly) ||
        out.write(bytes) != bytes.size())
        qFatal("cannot write %s", qPrintable(path));
}

} // namespace

// For orqcon.ini, the catalogue is also rewritten to hold both iniBase names, so the rows
// writeNext enters exist.
void prepare(WrittenFile file, const Bench& bench) {
    switch (file) {
    case WrittenFile::Ini:
        writeBytesOrDie(bench.iniPath(), iniWithBase(iniBase(0)));
        writeBytesOrDie(bench.cataloguePath(), catalogueOfIniBases());
        break;
    case WrittenFile::Hosts:
        writeBytesOrDie(bench.hostsPath(), hostsWithRoots(20));
        break;
    case WrittenFile::Catalogue:
        writeBytesOrDie(bench.cataloguePath(), catalogueBytes(0));
        break;
    }
}

// Ini rereads orqcon.ini and enters whichever iniBase is not current, so CAMINHO flips each step.
// Hosts remembers a root numbered by the count of roots the chooser already knows, so it is always
// a new one. Catalogue saves the lines for this step's parity.
void writeNext(WrittenFile file, Bench& bench, int step) {
    switch (file) {
    case WrittenFile::Ini:
        bench.chooser.ReadIniFolderName();
        bench.enter(iniBase(bench.chooser.currentBaseName() == iniBase(0) ? 1 : 0));
        break;
    case WrittenFile::Hosts:
        bench.chooser.rememberRoot(hostRoot(int(bench.chooser.knownRoots().size())));
        break;
    case WrittenFile::Catalogue: {
        sys::TextList catalogue;
        catalogue.lines = bench.catalogue(step);
        catalogue.saveToFile(orq::catalogueFilePath(bench.root));
        break;
    }
    }
}

} // namespace orqtest
