#include "session/BaseChooser.h"

#include "catalogue/BaseScan.h"
#include "catalogue/CatalogueFile.h"
#include "catalogue/CatalogueFilter.h"
#include "catalogue/ProductFiles.h"
#include "catalogue/Roots.h"
#include "launch/Product.h"
#include "launch/ProductLauncher.h"
#include "launch/TestEveryBase.h"
#include "listview/uTORQListView.h"
#include "maintenance/RenameBatch.h"
#include "session/CatalogueView.h"
#include "system/Error.h"
#include "system/FileSystem.h"
#include "system/Paths.h"
#include "system/Process.h"
#include "system/WindowLookup.h"

#include <QTimer>

#include <numeric>

namespace orq {

namespace {

// A name as a message can show it: control characters would break the box's lines.
QString printable(QString name) {
    for (QChar& c : name) {
        if (c.unicode() < 32)
            c = u'?';
    }
    return u'"' + name + u'"';
}

} // namespace

BaseChooser::BaseChooser(TORQListView& list, const QString& programFolder,
                         const sys::RegionalSettings& settings, QObject* parent)
    : QObject(parent), m_list(list), m_programFolder(programFolder), m_settings(settings),
      ini(sys::besideProgram(programFolder, product::ConnectionFile)) {
    // A header click on a column whose sort keys are not made yet makes them for the whole
    // catalogue (several hundred milliseconds for 100 000 accented names). They are made on a
    // worker thread as soon as a new catalogue is on show, so the click only puts rows in order.
    connect(&m_list, &ListStore::updateEnded, this,
            [this] { QTimer::singleShot(0, this, &BaseChooser::prepareSortRanks); });
    m_renameBatch = new RenameBatch(
        m_list, ini.path(), [this](const QString& message) { emit renameError(message); }, this);
    connect(m_renameBatch, &RenameBatch::finished, this, [this] {
        m_list.setORQOrdenarColumnClick(true);
        emit renameFinished();
    });
}

void BaseChooser::prepareSortRanks() {
    if (m_rows && m_list.rowSource() == m_rows.get() && !m_list.isUpdating())
        m_list.PrepareSourceKeyRanks();
}

BaseChooser::~BaseChooser() = default;

// ---------------------------------------------------------------------------------------------
// Roots

void BaseChooser::loadHosts() {
    loadKnownRoots(m_programFolder, hosts);
}

QString BaseChooser::startupRoot(const QStringList& arguments) const {
    return orq::startupRoot(arguments, hosts.lines);
}

bool BaseChooser::isKnownRoot(const QString& root) const {
    return orq::isKnownRoot(hosts.lines, root, m_settings);
}

void BaseChooser::rememberRoot(const QString& root) {
    hosts.lines.append(root);
    hosts.saveToFile(hostsFilePath(m_programFolder));
}

bool BaseChooser::isServerRoot(const QString& root) const {
    return orq::isServerRoot(root);
}

BaseChooser::RootCommands BaseChooser::commandsFor(const QString& root) const {
    const bool server = isServerRoot(root);
    return {!server, server};
}

bool BaseChooser::mustOpenTypedRoot(const QString& root) const {
    return !busy() && !isKnownRoot(root);
}

bool BaseChooser::rememberIfListed(const QString& root) {
    if (m_list.rowCount() < 1)
        return false;
    rememberRoot(root);
    return true;
}

QString BaseChooser::rootAfterFetch() const {
    return hosts.lines.isEmpty() ? m_programFolder : hosts.lines.first().toString();
}

bool BaseChooser::busy() const {
    return m_renameBatch->running() || m_testRun.running;
}

// ---------------------------------------------------------------------------------------------
// The current base

void BaseChooser::ReadIniFolderName() {
    iniFolderName = ini.currentBaseName();
}

ListRow* BaseChooser::findRowByCaption(const QString& caption) const {
    // Texts equal but for letter case have the same length, and the start of a list of 100 000
    // looks its current base up.
    for (int i = 0; i < m_list.rowCount(); ++i) {
        const QStringView text = m_list.cellText(i, 0);
        if (text.size() == caption.size() && text.compare(caption, Qt::CaseInsensitive) == 0)
            return &m_list.row(i);
    }
    return nullptr;
}

ListRow* BaseChooser::findCurrentBaseRow() const {
    return findRowByCaption(iniFolderName);
}

void BaseChooser::selectCurrentBase() {
    ListRow* current = findCurrentBaseRow();
    m_list.setSelectedRow(current);
    if (current)
        current->makeVisible();
}

// ---------------------------------------------------------------------------------------------
// The catalogue

template <class Step> void BaseChooser::reporting(Step&& step) {
    try {
        step();
    } catch (...) {
        flushNotices();
        throw;
    }
    flushNotices();
}

void BaseChooser::flushNotices() {
    const QStringList notices = std::exchange(m_pendingNotices, {});
    for (const QString& message : notices)
        emit notice(message);
}

void BaseChooser::open(const QString& root) {
    const std::unique_ptr<CatalogueReadAhead> readAhead = std::move(m_readAhead);
    reporting([&] {
        const CatalogueFile file(root);
        if (!file.exists()) {
            scanCatalogue(root);
            ShowDataBases(allPositions());
            return;
        }
        // A broken catalogue is found by the fill that shows it; the rebuilt one replaces it
        // inside the same update, so the view is refilled once either way.
        const ListUpdateGuard oneRefill(m_list);
        if (std::optional<CatalogueReadAhead::Read> read =
                readAhead ? readAhead->take(root) : std::nullopt) {
            dataBases = std::move(read->lines);
            m_rows = std::move(read->rows);
            m_rowsStale = false;
        } else {
            file.load(dataBases);
            m_rowsStale = true;
        }
        forgetFilters();
        qsizetype unreadable = 0;
        // A catalogue that decodes whole is shown from its decoded rows; only one with a broken
        // line takes the line-by-line fill that finds it.
        if (decodeCatalogue())
            showCatalogueRows(m_list, m_rows, allPositions(), dataBaseItem);
        else
            showCatalogueLines(m_list, dataBases.lines, dataBases.lines.size(), dataBaseItem,
                               &unreadable);
        // A NUL cut the rest of the file off, or a crash of the machine left it zero-filled: the
        // lines shown are not all the catalogue held.
        if (!unreadable)
            unreadable = dataBases.nulLine();
        if (!unreadable) {
            emit rowsShown(m_list.rowCount());
            return;
        }
        // The catalogue is only a cache of the folders; the rebuilt file keeps the encoding the
        // broken one was written in.
        m_pendingNotices.append(
            QStringLiteral("O catálogo \"%1\" não pôde ser lido (linha %2) e foi refeito a "
                           "partir das pastas das bases")
                .arg(file.path())
                .arg(unreadable));
        scanCatalogue(root);
        ShowDataBases(allPositions());
    });
}

void BaseChooser::refresh(const QString& root, const QString& filterText) {
    reporting([&] {
        scanCatalogue(root);
        if (!filterText.isEmpty()) {
            filter(filterText);
            return;
        }
        ShowDataBases(allPositions());
        // Only the keyboard focus mark: selection and scroll position stay as they are.
        if (ListRow* current = findCurrentBaseRow())
            m_list.setFocusedRow(current);
    });
}

void BaseChooser::filter(const QString& filterText) {
    if (filterText.isEmpty()) {
        ShowDataBases(allPositions());
        return;
    }
    ShowDataBases(filterPositions(filterText));
}

const std::vector<int>& BaseChooser::filterPositions(const QString& filterText) {
    while (!m_filterSteps.empty() && !filterText.startsWith(m_filterSteps.back().text))
        m_filterSteps.pop_back();
    if (!m_filterSteps.empty() && m_filterSteps.back().text == filterText)
        return m_filterSteps.back().positions;
    std::vector<int> kept = m_filterSteps.empty()
                                ? filterCatalogueLinePositions(dataBases.lines, filterText)
                                : filterCatalogueLinePositions(
                                      dataBases.lines, m_filterSteps.back().positions, filterText);
    constexpr size_t stepsKept = 4;
    if (m_filterSteps.size() == stepsKept)
        m_filterSteps.erase(m_filterSteps.begin());
    m_filterSteps.push_back({filterText, std::move(kept)});
    return m_filterSteps.back().positions;
}

void BaseChooser::forgetFilters() {
    m_filterSteps.clear();
}

QStringList BaseChooser::filteredCatalogue() const {
    QStringList lines;
    if (m_filterSteps.empty())
        return lines;
    // The last non-empty filter is the last step: emptying the box keeps the steps.
    const std::vector<int>& filtered = m_filterSteps.back().positions;
    lines.reserve(qsizetype(filtered.size()));
    for (int position : filtered)
        lines.append(dataBases.lines[position].toString());
    return lines;
}

std::vector<int> BaseChooser::allPositions() const {
    std::vector<int> positions(size_t(dataBases.lines.size()));
    std::iota(positions.begin(), positions.end(), 0);
    return positions;
}

bool BaseChooser::decodeCatalogue() {
    // The list keeps showing the old rows until the refill that follows.
    if (m_rowsStale) {
        m_rowsStale = false;
        auto rows = std::make_shared<CatalogueRows>();
        rows->decode(dataBases.lines);
        m_rows = std::move(rows);
    }
    return m_rows->decoded();
}

void BaseChooser::ShowDataBases(std::vector<int> positions) {
    {
        // The rows decoded again and the refill are one reset of the view.
        const ListUpdateGuard oneRefill(m_list);
        if (decodeCatalogue()) {
            showCatalogueRows(m_list, m_rows, std::move(positions), dataBaseItem);
        } else {
            // Only a catalogue with a line that cannot be shown whole gets here; the fill of
            // its lines reports that line.
            sys::Lines lines;
            for (int position : positions)
                lines.append(dataBases.lines[position]);
            showCatalogueLines(m_list, lines, dataBases.lines.size(), dataBaseItem);
        }
    }
    emit rowsShown(m_list.rowCount());
}

void BaseChooser::scanCatalogue(const QString& root) {
    ScanProgress progress;
    const auto scanHere = [&] { return scanBases(root, m_settings, &progress); };
    BaseScan scan = m_scanRunner ? m_scanRunner(root, progress, scanHere) : scanHere();
    if (scan.stopped)
        throw Abort();
    dataBases.lines = std::move(scan.lines);
    m_rowsStale = true;
    forgetFilters();
    if (!scan.skipped.isEmpty()) {
        QStringList names;
        for (const QString& name : scan.skipped)
            names.append(printable(name));
        m_pendingNotices.append(
            QStringLiteral("Pastas deixadas fora da lista porque o nome tem caracteres de "
                           "controle: %1")
                .arg(names.join(QStringLiteral(", "))));
    }
    // The bases are listed even when only their cache could not be written; the user is told.
    if (const std::optional<QString> failure = CatalogueFile(root).store(dataBases, scan.listed))
        m_pendingNotices.append(*failure);
}

// ---------------------------------------------------------------------------------------------
// Entering a base

QString BaseChooser::EnterSelectedBase(const QString& root) {
    // The same choice as the test run's first row.
    const int row = TestEveryBase::startRow(m_list, findCurrentBaseRow());
    if (row < 0)
        throw Error(QStringLiteral("Selecione um Item"));
    if (!m_list.selectedRow())
        m_list.setSelectedRow(&m_list.row(row));
    const ListRow* chosen = m_list.selectedRow();
    const QString name = chosen->caption();
    writeEnteredBase(ini, root, name);
    return name;
}

std::optional<QString> BaseChooser::launchProduct() const {
    // The product beside our own program comes first, then PATH.
    return orq::launchProduct(product::Program, m_programFolder);
}

// ---------------------------------------------------------------------------------------------
// Testing every base

int BaseChooser::testEveryBase(const QString& root, const TestRunView& view) {
    const int start = TestEveryBase::startRow(m_list, findCurrentBaseRow());
    const int count = m_list.rowCount();
    m_testRun = {true, false};
    struct Done {
        BaseChooser* chooser;
        ~Done() { chooser->m_testRun.running = false; }
    } done{this};

    TestEveryBase::Steps steps;
    steps.select = [this](int row) {
        ListRow* selected = &m_list.row(row);
        m_list.setSelectedRow(selected);
        selected->makeVisible();
    };
    steps.enter = [&] {
        EnterSelectedBase(root);
        const std::optional<QString> failure = launchProduct();
        if (failure)
            view.launchFailed(*failure);
        return !failure;
    };
    steps.wait = view.wait;
    steps.waitWindowOpen = [] { return sys::topLevelWindowExists(product::WaitWindowTitle); };
    steps.endProduct = [] { sys::KillProcessByName(product::Program); };
    steps.stopRequested = [this] { return m_testRun.stopRequested; };
    steps.progress = view.progress;
    return TestEveryBase::run(start, count, steps);
}

// ---------------------------------------------------------------------------------------------
// State suffixes

bool BaseChooser::startRenameBatch() {
    m_list.setORQOrdenarColumnClick(false);
    m_renameBatch->start();
    return m_renameBatch->running();
}

ListRow& BaseChooser::selectedOrFirstRow() {
    if (!m_list.selectedRow() && m_list.rowCount() > 0)
        m_list.setSelectedRow(&m_list.row(0));
    ListRow* row = m_list.selectedRow();
    if (!row)
        throw Error(QStringLiteral("Selecione um item"));
    return *row;
}

void BaseChooser::moveSelection(bool up) {
    if (m_list.rowCount() == 0)
        return;
    if (!m_list.selectedRow())
        m_list.setSelectedRow(&m_list.row(0));
    const int next = m_list.selectedRow()->index() + (up ? -1 : 1);
    if (next < 0 || next >= m_list.rowCount())
        return;
    ListRow* row = &m_list.row(next);
    m_list.setSelectedRow(row);
    row->makeVisible();
}

} // namespace orq
