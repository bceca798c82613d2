#include "app/uFormPrincipal.h"

#include "catalogue/BaseScan.h"
#include "listview/uTORQListView.h"
#include "listwidget/ORQListViewWidget.h"
#include "maintenance/BaseCopy.h"
#include "maintenance/RenameBatch.h"
#include "system/Paths.h"
#include "toolkit/ErrorDisplay.h"
#include "toolkit/MessageBox.h"
#include "toolkit/ShellCopyFile.h"
#include "toolkit/WorkerWait.h"

#include <QApplication>
#include <QCloseEvent>
#include <QComboBox>
#include <QDir>
#include <QEventLoop>
#include <QLabel>
#include <QLineEdit>
#include <QLocale>
#include <QPushButton>
#include <QTimer>
#include <QToolButton>

namespace orq {

TForm1::Places TForm1::Places::ofRunningProgram() {
    return {sys::programFolder()};
}

TForm1::TForm1(const QStringList& arguments, const Places& where, QWidget* parent,
               std::unique_ptr<CatalogueReadAhead> readAhead)
    : QWidget(parent) {
    buildControls();
    chooser = new BaseChooser(ORQListView1->view(), where.programFolder,
                              sys::RegionalSettings::user(), this);
    chooser->setReadAhead(std::move(readAhead));
    connect(chooser, &BaseChooser::rowsShown, Panel2Caption,
            [this](int count) { Panel2Caption->setText(QString::number(count)); });
    connect(chooser, &BaseChooser::notice, this,
            [](const QString& message) { showErrorText(message); });
    // A root of many bases, or one on a slow share, takes seconds to read: the window keeps
    // painting and, after a moment, shows how far the reading got, with a way out.
    chooser->setScanRunner(
        [this](const QString& root, ScanProgress& progress, const std::function<BaseScan()>& scan) {
            BaseScan result;
            ui::waitForWorker(this,
                              {QStringLiteral("ScanProgress"), QStringLiteral("Atualizar"),
                               [&] {
                                   return QStringLiteral("Lendo as pastas de %1\n%2 pastas lidas")
                                       .arg(root, QLocale().toString(progress.folders.load()));
                               },
                               [] { return -1; }, [&] { progress.stop = true; }},
                              [&] { result = scan(); });
            return result;
        });
    connect(chooser, &BaseChooser::renameError, this, [](const QString& message) {
        // A drag or a held button would keep the box from taking the mouse.
        if (QWidget* grabber = QWidget::mouseGrabber())
            grabber->releaseMouse();
        ui::messageBox(
            {message, QStringLiteral("Erro"), ui::MessageIcon::Error, ui::MessageButtons::Ok});
    });
    connect(&chooser->renameBatch(), &RenameBatch::progress, this, [this](int done, int total) {
        Panel2Caption->setText(QStringLiteral("Renomeando %1 de %2").arg(done).arg(total));
    });
    connect(chooser, &BaseChooser::renameFinished, this,
            [this] { guarded([&] { renameBatchFinished(); }); });
    // Keys reach the window before the focused control; the root box reports when it is left
    // and the list when it is entered. The application filter alone sees all of these: a filter
    // on the root box or the list as well would hand their keys and focus changes over twice
    // (a Ctrl shortcut run twice, a new root opened and its error shown twice).
    qApp->installEventFilter(this);
    FormCreate(arguments);
}

TForm1::~TForm1() {
    // QWidget's own destructor closes the window after this object's part is gone, and closing
    // lays the list out once more: nothing may call back into the window from there.
    qApp->removeEventFilter(this);
    ORQListView1->setRowColour({});
}

// ---------------------------------------------------------------------------------------------
// Creation and first display

void TForm1::FormCreate(const QStringList& arguments) {
    // Each step needs the one before; the first failure is shown and the window opens as it is.
    guarded([&] {
        chooser->loadHosts();
        refreshRootList();
        ComboBox1->setEditText(chooser->startupRoot(arguments));
        chooser->ReadIniFolderName();
        chooser->open(root());
    });
}

void TForm1::showEvent(QShowEvent* event) {
    QWidget::showEvent(event);
    if (!shownOnce) {
        shownOnce = true;
        FormShow();
    }
}

void TForm1::FormShow() {
    chooser->selectCurrentBase();
    Edit1->setFocus(Qt::OtherFocusReason);
}

QString TForm1::root() const {
    return ComboBox1->currentText();
}

// ---------------------------------------------------------------------------------------------
// Catalogue

void TForm1::btnAtualizarClick() {
    chooser->refresh(root(), Edit1->text());
    // A rescan that re-applies the filter is a change of the filter's result.
    if (!Edit1->text().isEmpty())
        ShowEnterButton();
}

void TForm1::Edit1Change() {
    ShowEnterButton();
    chooser->filter(Edit1->text());
}

// ---------------------------------------------------------------------------------------------
// Roots

void TForm1::refreshRootList() {
    const QString text = ComboBox1->currentText();
    const QStringList& roots = chooser->knownRoots();
    ComboBox1->clear();
    ComboBox1->addItems(roots);
    ComboBox1->setMaxVisibleItems(std::max<int>(1, int(roots.size())));
    ComboBox1->setEditText(text);
}

void TForm1::ComboBox1Select() {
    chooser->open(root());
    Edit1->setFocus(Qt::OtherFocusReason);
    const BaseChooser::RootCommands commands = chooser->commandsFor(root());
    btnAtualizar->setEnabled(commands.refresh);
    mnCopiar->setEnabled(commands.fetch);
}

void TForm1::ComboBox1Exit() {
    const QString typed = root();
    if (!chooser->mustOpenTypedRoot(typed))
        return;
    ComboBox1Select();
    if (chooser->rememberIfListed(typed))
        refreshRootList();
}

// ---------------------------------------------------------------------------------------------
// Entering a base

bool TForm1::LaunchProduct() {
    const auto failure = chooser->launchProduct();
    if (!failure)
        return true;
    showErrorText(*failure);
    return false;
}

void TForm1::btnEntrarClick() {
    if (!btnEntrar->isEnabled())
        return;
    chooser->EnterSelectedBase(root());
    if (LaunchProduct())
        close();
}

void TForm1::btnUltimaBaseClick() {
    if (LaunchProduct())
        close();
}

void TForm1::btnCancelarClick() {
    if (chooser->testRunning()) {
        chooser->stopTestRun();
        return;
    }
    close();
}

void TForm1::closeEvent(QCloseEvent* event) {
    // The product of the base being tested must still be ended: the run stops after it.
    if (chooser->testRunning()) {
        chooser->stopTestRun();
        event->ignore();
        return;
    }
    QWidget::closeEvent(event);
}

// ---------------------------------------------------------------------------------------------
// Copy commands

void TForm1::Button3Click() {
    if (chooser->busy())
        return;
    const QString source = chooser->selectedOrFirstRow().caption();
    if (ui::messageBox({QStringLiteral("Copiar ") + source + u'?', QStringLiteral("Nova Base"),
                        ui::MessageIcon::Question, ui::MessageButtons::YesNo},
                       this) != ui::MessageResult::Yes)
        return;
    const std::optional<QString> name =
        ui::inputText({QStringLiteral("Nova Base"), QStringLiteral("Nome"), 255}, this);
    if (!name)
        return;
    if (!createNewBase(
            root(), source, *name,
            [this](const QString& from, const QString& to, bool keep) {
                return ShellCopyFile(from, to, keep);
            },
            [this](const Question& question) { return askDefaultingToNo(question); }))
        return;
    btnAtualizarClick();
    chooser->list().setFocusedRow(chooser->findRowByCaption(*name));
}

void TForm1::Button5Click() {
    if (chooser->busy())
        return;
    const QString name = chooser->selectedOrFirstRow().caption();
    if (ui::messageBox({QStringLiteral("Copiar base selecionada para seu computador?"),
                        QStringLiteral("Copiar Base"), ui::MessageIcon::Question,
                        ui::MessageButtons::YesNo},
                       this) != ui::MessageResult::Yes)
        return;
    const bool copied = fetchBase(
        root(), chooser->programFolder(), name, [] { return QDateTime::currentDateTime(); },
        [this](const QString& from, const QString& to, bool keep) {
            return ShellCopyFile(from, to, keep);
        },
        [this](const Question& question) { return askDefaultingToNo(question); });
    if (!copied)
        return;
    ComboBox1->setEditText(chooser->rootAfterFetch());
    btnAtualizarClick();
    ListRow* row = chooser->findRowByCaption(name);
    chooser->list().setSelectedRow(row);
    if (row)
        row->makeVisible();
}

void TForm1::mnEnviarClick() {
    ui::messageBox({QStringLiteral("Funcionalidade em Desenvolvimento"), applicationTitle(),
                    ui::MessageIcon::None, ui::MessageButtons::Ok},
                   this);
}

void TForm1::mnSobreClick() {
    ui::messageBox({QStringLiteral("%1 versão %2\n\n"
                                   "Lista as bases de uma raiz do ORQ, grava a escolhida em "
                                   "orqcon.ini e inicia o ORQ7.exe.\n\n"
                                   "Pasta do programa: %3\nQt %4")
                        .arg(applicationTitle(), QStringLiteral(ORQ_VERSION),
                             QDir::toNativeSeparators(chooser->programFolder()),
                             QString::fromLatin1(qVersion())),
                    QStringLiteral("Sobre o ORQDados"), ui::MessageIcon::Information,
                    ui::MessageButtons::Ok},
                   this);
}

bool TForm1::askDefaultingToNo(const Question& question) {
    return ui::messageBox({question.text, question.title, ui::MessageIcon::Question,
                           ui::MessageButtons::YesNo, ui::MessageResult::No},
                          this) == ui::MessageResult::Yes;
}

bool TForm1::ShellCopyFile(const QString& source, const QString& target, bool failIfExists) {
    return ui::ShellCopyFile(this, source, target, failIfExists);
}

// ---------------------------------------------------------------------------------------------
// State suffixes

void TForm1::mnRenomearPastasParaUFClick() {
    if (chooser->busy())
        return;
    if (ui::messageBox({QStringLiteral("É necessário manter o ORQ e o IBExpert fechados. Deseja "
                                       "Continuar?"),
                        mnRenomearPastasParaUF->text(), ui::MessageIcon::Question,
                        ui::MessageButtons::YesNo},
                       this) != ui::MessageResult::Yes)
        return;
    SetControlsEnabled(false);
    if (chooser->startRenameBatch())
        Panel2Caption->setText(
            QStringLiteral("Renomeando 0 de %1").arg(chooser->renameBatch().rowsToRename()));
}

void TForm1::renameBatchFinished() {
    // Enabled again even when the rescan fails, or the window would stay locked.
    struct Enable {
        TForm1* form;
        ~Enable() { form->SetControlsEnabled(true); }
    } enable{this};
    btnAtualizarClick();
}

// ---------------------------------------------------------------------------------------------
// Testing every base

void TForm1::Button7Click() {
    if (chooser->busy())
        return;
    const int count = chooser->list().rowCount();
    struct Restore {
        QLabel* caption;
        int count;
        ~Restore() { caption->setText(QString::number(count)); }
    } restore{Panel2Caption, count};
    chooser->testEveryBase(root(),
                           {[this](int ms) { waitKeepingWindowAlive(ms); },
                            [this](int number, int total) {
                                Panel2Caption->setText(
                                    QStringLiteral("Testando %1 de %2").arg(number).arg(total));
                                // Painted now: the product may take the screen before the next
                                // event loop turn.
                                Panel2Caption->repaint();
                            },
                            [](const QString& failure) { showErrorText(failure); }});
}

void TForm1::waitKeepingWindowAlive(int ms) {
    QEventLoop loop;
    QTimer::singleShot(ms, &loop, &QEventLoop::quit);
    loop.exec();
}

// ---------------------------------------------------------------------------------------------
// Window

void TForm1::ShowEnterButton() {
    btnEntrar->setVisible(true);
    btnUltimaBase->setDefault(false);
    btnEntrar->setDefault(true);
}

void TForm1::SetControlsEnabled(bool enabled) {
    for (QWidget* control : std::initializer_list<QWidget*>{
             ComboBox1, Edit1, btnAtualizar, btnOpcoes, btnEntrar, btnUltimaBase, btnCancelar})
        control->setEnabled(enabled);
}

} // namespace orq
