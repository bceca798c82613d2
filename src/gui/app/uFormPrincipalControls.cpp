// The window's controls as designed: sizes, names, captions, accessible names and the menu, and
// where the window first appears. The handlers they are wired to are in uFormPrincipal.cpp.
#include "app/uFormPrincipal.h"

#include "catalogue/Roots.h"
#include "listview/uTORQListView.h"
#include "listwidget/ORQListViewWidget.h"
#include "toolkit/ErrorDisplay.h"

#include <QAccessible>
#include <QAccessibleWidget>
#include <QAction>
#include <QComboBox>
#include <QFrame>
#include <QGridLayout>
#include <QLabel>
#include <QLineEdit>
#include <QMenu>
#include <QPushButton>
#include <QScreen>
#include <QSizeGrip>
#include <QToolButton>
#include <QVBoxLayout>

namespace orq {

namespace {

// Sizes as designed for an 8-point font; larger fonts scale them (see designScale).
constexpr int kButtonWidth = 75;
constexpr int kButtonHeight = 25;

QPushButton* makeButton(QWidget* parent, const char* name, const QString& caption, double scale) {
    auto* button = new QPushButton(caption, parent);
    button->setObjectName(QString::fromLatin1(name));
    button->setMinimumSize(int(kButtonWidth * scale), kButtonHeight);
    return button;
}

// Marks the window's panels for the accessibility factory below.
constexpr char kPanelProperty[] = "orqPanel";

QFrame* makePanel(QWidget* parent, const char* name, int height) {
    auto* panel = new QFrame(parent);
    panel->setObjectName(QString::fromLatin1(name));
    panel->setProperty(kPanelProperty, true);
    panel->setMinimumHeight(height);
    panel->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    return panel;
}

// The window was drawn for a small 8-point font in which a date and time fits the 115-pixel
// "Data/Hora" column. Widths grow with the font actually in use so no text is cut.
double designScale(const QFontMetrics& metrics) {
    const int designedWidth = 103; // "05/03/2013 14:07:09" in the designed font
    return std::max(1.0, metrics.horizontalAdvance(QStringLiteral("05/03/2013 14:07:09")) /
                             double(designedWidth));
}

// A top-level plain widget is exposed to screen readers as a client area ("filler"), and a frame
// as a border, which AT-SPI calls a frame and screen readers announce as a window. The window
// is a plain widget for the sake of its key handling; to a screen reader it is a window, and
// its panels are groupings inside it.
QAccessibleInterface* accessibleWindowPart(const QString& className, QObject* object) {
    auto* widget = qobject_cast<QWidget*>(object);
    if (!widget)
        return nullptr;
    if (className == QLatin1String(TForm1::staticMetaObject.className()))
        return new QAccessibleWidget(widget, QAccessible::Window);
    if (className == QLatin1String("QFrame") && widget->property(kPanelProperty).toBool())
        return new QAccessibleWidget(widget, QAccessible::Grouping);
    return nullptr;
}

} // namespace

void TForm1::buildControls() {
    static const bool accessibilityRegistered = [] {
        QAccessible::installFactory(accessibleWindowPart);
        return true;
    }();
    Q_UNUSED(accessibilityRegistered);
    setObjectName(QStringLiteral("Form1"));
    setWindowTitle(applicationTitle());
    setWindowFlags(Qt::Window);
    const double scale = designScale(fontMetrics());
    resize(int(599 * scale), int(433 * std::min(scale, 1.3)));

    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(3, 3, 3, 3);
    layout->setSpacing(6);

    Panel1 = makePanel(this, "Panel1", 70);
    Panel1->setFrameStyle(QFrame::StyledPanel | QFrame::Sunken);
    Panel1->setAccessibleName(QStringLiteral("Raiz e filtro"));
    Edit1 = new QLineEdit(Panel1);
    Edit1->setObjectName(QStringLiteral("Edit1"));
    Edit1->setPlaceholderText(QStringLiteral("Filtro"));
    Edit1->setAccessibleName(QStringLiteral("Filtro"));
    Edit1->setAccessibleDescription(
        QStringLiteral("Digite parte do nome, da data ou do tamanho para filtrar a lista"));
    ComboBox1 = new QComboBox(Panel1);
    ComboBox1->setObjectName(QStringLiteral("ComboBox1"));
    ComboBox1->setEditable(true);
    ComboBox1->setInsertPolicy(QComboBox::NoInsert);
    // When its edit finishes (the box loses the focus), a Qt combo box looks the typed text up
    // among its items, letter case ignored, takes over that item's text and reports it as
    // activated, as if picked. Leaving the box is ComboBox1Exit's alone: a known root typed by
    // hand must not be reopened, nor its text changed.
    disconnect(ComboBox1->lineEdit(), &QLineEdit::editingFinished, ComboBox1, nullptr);
    ComboBox1->setSizePolicy(QSizePolicy::Expanding, QSizePolicy::Fixed);
    ComboBox1->setEditText(defaultRoot());
    ComboBox1->setAccessibleName(QStringLiteral("Raiz"));
    ComboBox1->setAccessibleDescription(
        QStringLiteral("Pasta ou compartilhamento que contém ORQ_DADOS"));
    // On Linux the box's own name is its text; the edit inside it, which has the focus, is what a
    // screen reader announces.
    ComboBox1->lineEdit()->setAccessibleName(QStringLiteral("Raiz"));
    btnAtualizar = makeButton(Panel1, "btnAtualizar", QStringLiteral("&Atualizar"), scale);
    btnAtualizar->setAccessibleName(QStringLiteral("Atualizar"));
    btnAtualizar->setAccessibleDescription(QStringLiteral("Lê de novo as pastas da raiz"));
    auto* top = new QGridLayout(Panel1);
    top->setContentsMargins(10, 6, 10, 8);
    top->setHorizontalSpacing(6);
    top->setVerticalSpacing(4);
    top->addWidget(ComboBox1, 0, 0);
    top->addWidget(btnAtualizar, 0, 1);
    top->addWidget(Edit1, 1, 0, 1, 2);

    ORQListView1 = new ORQListViewWidget(this);
    ORQListView1->setObjectName(QStringLiteral("ORQListView1"));
    // A screen reader reads the column headers from the list's model along with each cell.
    ORQListView1->setAccessibleName(QStringLiteral("Bases"));
    ORQListView1->setAccessibleDescription(
        QStringLiteral("Bases da raiz; Enter entra na base selecionada"));
    TORQListView& view = ORQListView1->view();
    view.addColumn(QStringLiteral("Nome"), int(356 * scale), Qt::AlignLeft);
    view.addColumn(QStringLiteral("Data/Hora"), int(115 * scale), Qt::AlignHCenter);
    view.addColumn(QStringLiteral("Tamanho"), int(86 * scale), Qt::AlignRight);
    view.setORQAgruparColumnClick(false);
    view.setORQOrdenarColumnClick(true);
    view.setDesabilitarBusca(true);
    view.setAlign(ListStore::Align::Client);
    // The current base is drawn in the highlight colour; the match is exact, letter case
    // included, while the searches for it ignore case.
    ORQListView1->setRowColour([this](const ListStore& list, int row) -> std::optional<QColor> {
        const QString& current = chooser->currentBaseName();
        if (!current.isEmpty() && list.cellText(row, 0) == current)
            return palette().color(QPalette::Highlight);
        return std::nullopt;
    });

    Panel2 = makePanel(this, "Panel2", 41);
    Panel2Caption = new QLabel(Panel2);
    Panel2Caption->setObjectName(QStringLiteral("Panel2Caption"));
    Panel2Caption->setTextFormat(Qt::PlainText);
    Panel2Caption->setAlignment(Qt::AlignCenter);
    // Its name is its text, the row count or the progress of a batch: a fixed name would hide
    // that text from a screen reader, and a label left without one announces each change.
    Panel2Caption->setAccessibleDescription(QStringLiteral("Bases listadas ou andamento"));
    Panel2->setAccessibleName(QStringLiteral("Comandos"));
    btnOpcoes = new QToolButton(Panel2);
    btnOpcoes->setObjectName(QStringLiteral("btnOpcoes"));
    btnOpcoes->setText(QStringLiteral("&Opções"));
    btnOpcoes->setAccessibleName(QStringLiteral("Opções"));
    btnOpcoes->setMinimumSize(int(kButtonWidth * scale), kButtonHeight);
    btnOpcoes->setPopupMode(QToolButton::MenuButtonPopup);
    btnOpcoes->setToolButtonStyle(Qt::ToolButtonTextOnly);
    btnOpcoes->setFocusPolicy(Qt::StrongFocus);
    btnEntrar = makeButton(Panel2, "btnEntrar", QStringLiteral("&Entrar"), scale);
    btnEntrar->setAccessibleName(QStringLiteral("Entrar"));
    btnEntrar->setAccessibleDescription(QStringLiteral("Inicia o ORQ na base selecionada"));
    btnEntrar->setVisible(false);
    btnUltimaBase = makeButton(Panel2, "btnUltimaBase", QStringLiteral("&Ultima Base"), scale);
    // Spelt right for the speech synthesiser; the caption keeps the product's spelling.
    btnUltimaBase->setAccessibleName(QStringLiteral("Última Base"));
    btnUltimaBase->setAccessibleDescription(
        QStringLiteral("Inicia o ORQ na base gravada em orqcon.ini"));
    btnUltimaBase->setDefault(true);
    btnCancelar = makeButton(Panel2, "btnCancelar", QStringLiteral("&Cancelar"), scale);
    btnCancelar->setAccessibleName(QStringLiteral("Cancelar"));
    // The row count sits in the middle of the panel, between the menu button and the commands.
    auto* bottom = new QHBoxLayout(Panel2);
    bottom->setContentsMargins(12, 6, 8, 6);
    bottom->addWidget(btnOpcoes);
    bottom->addWidget(Panel2Caption, 1);
    bottom->addWidget(btnEntrar);
    bottom->addWidget(btnUltimaBase);
    bottom->addWidget(btnCancelar);
    auto* grip = new QSizeGrip(Panel2);
    grip->setAccessibleName(QStringLiteral("Redimensionar janela"));
    bottom->addWidget(grip, 0, Qt::AlignBottom | Qt::AlignRight);

    PopupMenu1 = new QMenu(this);
    PopupMenu1->setObjectName(QStringLiteral("PopupMenu1"));
    PopupMenu1->setAccessibleName(QStringLiteral("Opções"));
    auto addItem = [this](const char* name, const QString& caption, const char* shortcut,
                          void (TForm1::*handler)()) {
        QAction* action = PopupMenu1->addAction(caption);
        action->setObjectName(QString::fromLatin1(name));
        // Shown beside the caption only: the window's key handling decides what Ctrl does.
        action->setShortcut(QKeySequence(QString::fromLatin1(shortcut)));
        action->setShortcutContext(Qt::WidgetShortcut);
        connect(action, &QAction::triggered, this,
                [this, handler] { guarded([&] { (this->*handler)(); }); });
        return action;
    };
    mnNovaBase =
        addItem("mnNovaBase", QStringLiteral("Nova Base"), "Ctrl+N", &TForm1::Button3Click);
    mnCopiar =
        addItem("mnCopiar", QStringLiteral("Copiar para mim"), "Ctrl+C", &TForm1::Button5Click);
    mnEnviar = addItem("mnEnviar", QStringLiteral("Enviar para servidor"), "Ctrl+E",
                       &TForm1::mnEnviarClick);
    mnTestarOrqdef = addItem("mnTestarOrqdef", QStringLiteral("Testar ORQDEF em todas"), "Ctrl+S",
                             &TForm1::Button7Click);
    mnRenomearPastasParaUF =
        addItem("mnRenomearPastasParaUF", QStringLiteral("Renomear Pastas para UF"), "Ctrl+U",
                &TForm1::mnRenomearPastasParaUFClick);
    PopupMenu1->addSeparator();
    mnSobre = PopupMenu1->addAction(QStringLiteral("&Sobre o ORQDados"));
    mnSobre->setObjectName(QStringLiteral("mnSobre"));
    connect(mnSobre, &QAction::triggered, this, [this] { mnSobreClick(); });
    btnOpcoes->setMenu(PopupMenu1);
    // The button's face opens the menu as its arrow does, so its mnemonic (Alt+O) reaches every
    // command of the menu from the keyboard.
    connect(btnOpcoes, &QToolButton::clicked, btnOpcoes, &QToolButton::showMenu);

    layout->addWidget(Panel1);
    layout->addWidget(ORQListView1, 1);
    layout->addWidget(Panel2);

    setTabOrder(Edit1, ComboBox1);
    setTabOrder(ComboBox1, btnAtualizar);
    setTabOrder(btnAtualizar, btnOpcoes);
    setTabOrder(btnOpcoes, btnUltimaBase);
    setTabOrder(btnUltimaBase, btnEntrar);
    setTabOrder(btnEntrar, btnCancelar);
    setTabOrder(btnCancelar, ORQListView1);

    connect(btnAtualizar, &QPushButton::clicked, this,
            [this] { guarded([&] { btnAtualizarClick(); }); });
    connect(Edit1, &QLineEdit::textChanged, this, [this] { guarded([&] { Edit1Change(); }); });
    connect(ComboBox1, &QComboBox::activated, this,
            [this] { guarded([&] { ComboBox1Select(); }); });
    connect(btnEntrar, &QPushButton::clicked, this, [this] { guarded([&] { btnEntrarClick(); }); });
    connect(btnUltimaBase, &QPushButton::clicked, this,
            [this] { guarded([&] { btnUltimaBaseClick(); }); });
    connect(btnCancelar, &QPushButton::clicked, this, [this] { btnCancelarClick(); });
    connect(ORQListView1, &ORQListViewWidget::rowDoubleClicked, this,
            [this] { guarded([&] { btnEntrarClick(); }); });
}

void TForm1::setVisible(bool visible) {
    // Placed once, before the first mapping, so the window appears where it belongs instead of
    // at the corner where a bare X server (or a window manager that honours the position) puts
    // it. The layout first settles the size the window will really have.
    if (visible && !shownOnce && !testAttribute(Qt::WA_Moved)) {
        ensurePolished();
        if (layout())
            layout()->activate();
        if (const QScreen* where = screen()) {
            QRect placed = geometry();
            placed.moveCenter(where->availableGeometry().center());
            move(placed.topLeft());
        }
    }
    QWidget::setVisible(visible);
}

} // namespace orq
