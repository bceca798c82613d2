// orqlistdemo [--rows N]: a window with one TORQListView over N generated rows (10 000 unless
// told), a city, a date and a number each. A first click on a header sorts by it, a second
// groups by it, a third shows the flat list again; typing in the list searches the sorted
// column; the box above calls Filtrar on every keystroke.

#include "listwidget/ORQListViewWidget.h"
#include "system/Locale.h"
#include "toolkit/ErrorDisplay.h"

#include <QApplication>
#include <QCommandLineParser>
#include <QGuiApplication>
#include <QHBoxLayout>
#include <QLabel>
#include <QLineEdit>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdint>
#include <cstdio>

namespace {

// Holds 27 names, so r % 27 in fill picks the city and r / 27 leaves the higher digits free for
// the date.
constexpr const char16_t* kCities[] = {
    u"Aracaju",     u"Belém",    u"Belo Horizonte", u"Boa Vista",      u"Brasília", u"Campo Grande",
    u"Cuiabá",      u"Curitiba", u"Florianópolis",  u"Fortaleza",      u"Goiânia",  u"João Pessoa",
    u"Macapá",      u"Maceió",   u"Manaus",         u"Natal",          u"Palmas",   u"Porto Alegre",
    u"Porto Velho", u"Recife",   u"Rio Branco",     u"Rio de Janeiro", u"Salvador", u"São Luís",
    u"São Paulo",   u"Teresina", u"Vitória"};

// Rows in a scrambled but repeatable order.
void fill(orq::TORQListView& list, int rows) {
    // A fixed seed makes every run produce the same rows in the same order.
    std::uint32_t seed = 2026;
    auto next = [&seed] {
        // Unsigned arithmetic wraps modulo 2^32, which gives a linear congruential step with no
        // explicit modulus.
        seed = seed * 1664525u + 1013904223u;
        // The low bits of a power-of-two congruential generator repeat quickly, so they are
        // dropped; the result fits in 24 bits.
        return seed >> 8;
    };
    list.BeginUpdateORQ(rows);
    // Emptying the list inside the update keeps a second fill from adding to the old rows.
    list.clearRows();
    for (int i = 0; i < rows; ++i) {
        const std::uint32_t r = next();
        orq::ListRow& row = list.addRow();
        row.setCaption(QString::fromUtf16(kCities[r % std::size(kCities)]));
        // Mixed-radix digits of r, with 756 = 27·28 and 9072 = 756·12; capping the day at 28 keeps
        // every month valid. For r = 100000 the city index is 19 (Recife) and the date is
        // 08/01/2011.
        row.appendSubItem(QString::asprintf("%02u/%02u/%04u", 1 + (r / 27) % 28, 1 + (r / 756) % 12,
                                            2000 + (r / 9072) % 27));
        // A second draw keeps the number independent of the city and the date, and each row always
        // takes two draws.
        row.appendSubItem(QString::number(next() % 1000000));
    }
    list.EndUpdateORQ();
}

} // namespace

int main(int argc, char** argv) {
    // Without a screen there is nothing to show: say so instead of letting the toolkit abort.
    if (qEnvironmentVariableIsEmpty("QT_QPA_PLATFORM") && qEnvironmentVariableIsEmpty("DISPLAY") &&
        qEnvironmentVariableIsEmpty("WAYLAND_DISPLAY")) {
        std::fputs("orqlistdemo: no display (set DISPLAY, or QT_QPA_PLATFORM=offscreen)\n", stderr);
        // Exit code 1 means no display, and 2 means a bad argument.
        return 1;
    }
    QApplication app(argc, argv);
    QApplication::setApplicationName(QStringLiteral("orqlistdemo"));
    QCommandLineParser parser;
    parser.setApplicationDescription(QStringLiteral("TORQListView sobre dados gerados"));
    parser.addHelpOption();
    const QCommandLineOption rowsOption(QStringLiteral("rows"),
                                        QStringLiteral("Número de linhas (10000)."),
                                        QStringLiteral("N"), QStringLiteral("10000"));
    parser.addOption(rowsOption);
    // Handles --help itself and exits before the window is built.
    parser.process(app);
    bool ok = false;
    const int rows = parser.value(rowsOption).toInt(&ok);
    // toInt rejects text such as "1e4" or "10 000"; zero is accepted and gives an empty list.
    if (!ok || rows < 0) {
        std::fprintf(stderr, "orqlistdemo: --rows wants a whole number, not \"%s\"\n",
                     qPrintable(parser.value(rowsOption)));
        return 2;
    }

    QWidget window;
    window.setWindowTitle(QStringLiteral("TORQListView"));
    // Every widget and layout is parented to the stack window, so all are freed when main returns.
    auto* layout = new QVBoxLayout(&window);
    auto* filterRow = new QHBoxLayout;
    auto* filterLabel = new QLabel(QStringLiteral("&Filtrar:"), &window);
    auto* filter = new QLineEdit(&window);
    filter->setObjectName(QStringLiteral("filtro"));
    filter->setAccessibleName(QStringLiteral("Filtrar"));
    filter->setClearButtonEnabled(true);
    // The ampersand in the label makes Alt+F move focus to the filter box.
    filterLabel->setBuddy(filter);
    auto* count = new QLabel(&window);
    count->setObjectName(QStringLiteral("contagem"));
    filterRow->addWidget(filterLabel);
    filterRow->addWidget(filter, 1);
    filterRow->addWidget(count);
    layout->addLayout(filterRow);

    auto* widget = new orq::ORQListViewWidget(&window);
    widget->setObjectName(QStringLiteral("ORQListView1"));
    widget->setAccessibleName(QStringLiteral("Lista"));
    layout->addWidget(widget, 1);
    orq::TORQListView& list = widget->view();
    list.addColumn(QStringLiteral("Cidade"), 220);
    list.addColumn(QStringLiteral("Data"), 110, Qt::AlignHCenter);
    list.addColumn(QStringLiteral("Número"), 100, Qt::AlignRight);
    list.setORQOrdenarColumnClick(true);
    list.setORQAgruparColumnClick(true);
    list.setDesabilitarBusca(false);

    const auto showCount = [&] {
        count->setText(QStringLiteral("%1 linhas, %2 grupos")
                           .arg(list.rowCount())
                           .arg(list.groupView() ? widget->listModel().groupRowCount() : 0));
    };
    // Capturing by reference is sound because count, list and widget outlive the event loop, and
    // count as context drops the connection if it goes first.
    QObject::connect(&widget->listModel(), &QAbstractItemModel::modelReset, count, showCount);
    QObject::connect(&widget->listModel(), &QAbstractItemModel::rowsInserted, count, showCount);
    QObject::connect(filter, &QLineEdit::textChanged, widget,
                     [&](const QString& text) { orq::guarded([&] { list.Filtrar(text); }); });

    fill(list, rows);
    // Called directly so the label is set even if filling emits neither signal.
    showCount();
    window.resize(560, 520);
    window.show();
    // Focus starts on the list, so typing searches the sorted column at once.
    widget->setFocus();
    return app.exec();
}
