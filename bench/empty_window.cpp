// The floors of the window timings.
//
// empty_window: a Qt window with one line box and nothing else. Its start is the floor of the
// program's start, and a letter typed into it the floor of a repaint.
//
// empty_window --list N [WIDTH HEIGHT]: the toolkit's own list at the program's size. A line box
// over a QTreeView set up as the program's list (flat, uniform rows, three columns) of N rows whose
// texts are made as they are painted; each letter typed resets the model to one row fewer, its
// rows numbered from further on so that every painted row changes, as a filter refills the
// list. A letter typed into it is the floor of a keystroke that refills a
// list of N rows, and its peak the floor of such a list's memory.
#include <QAbstractTableModel>
#include <QApplication>
#include <QLineEdit>
#include <QTreeView>
#include <QVBoxLayout>
#include <QWidget>

#include <cstdlib>
#include <cstring>

namespace {

class Rows final : public QAbstractTableModel {
public:
    explicit Rows(int rows) : m_rows(rows) {}

    void refill() {
        beginResetModel();
        m_rows = m_rows > 0 ? m_rows - 1 : 0;
        m_first += 7;
        endResetModel();
    }

    int rowCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : m_rows;
    }
    int columnCount(const QModelIndex& parent = {}) const override {
        return parent.isValid() ? 0 : 3;
    }
    QVariant data(const QModelIndex& index, int role) const override {
        if (role != Qt::DisplayRole)
            return {};
        const int number = m_first + index.row();
        return index.column() == 0 ? QStringLiteral("SP_CONSTRUTORA_%1").arg(number)
                                   : QString::number(number);
    }

private:
    int m_rows;
    int m_first = 0;
};

} // namespace

int main(int argc, char** argv) {
    QApplication app(argc, argv);
    if (argc < 3 || std::strcmp(argv[1], "--list") != 0) {
        QLineEdit box(QStringLiteral("ORQDados"));
        box.resize(599, 433);
        box.show();
        return app.exec();
    }
    QWidget window;
    auto* layout = new QVBoxLayout(&window);
    auto* box = new QLineEdit;
    auto* list = new QTreeView;
    Rows rows(std::atoi(argv[2]));
    list->setRootIsDecorated(false);
    list->setUniformRowHeights(true);
    list->setModel(&rows);
    layout->addWidget(box);
    layout->addWidget(list);
    QObject::connect(box, &QLineEdit::textChanged, &rows, &Rows::refill);
    box->setFocus(); // as the program's filter box has it from the start
    window.resize(argc > 4 ? std::atoi(argv[3]) : 599, argc > 4 ? std::atoi(argv[4]) : 433);
    window.show();
    return app.exec();
}
