#pragma once

#include "launch/ProductIni.h"
#include "session/CatalogueReadAhead.h"
#include "session/CatalogueView.h"
#include "system/Locale.h"
#include "system/TextList.h"

#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

namespace orq {

class ListRow;
class RenameBatch;
class TORQListView;
struct BaseScan;
struct ScanProgress;

// What the main window's handlers work on: the known roots and their file, the catalogue of the
// open root and its filtered subset, the current base, and the list component that shows them.
// The window keeps the widgets and calls the steps below; each step takes the root text the
// handler read from the root box at that moment, because the root is whatever the box says now.
//
// Problems that do not end a step (a catalogue rebuilt because it could not be read, a cache that
// could not be written, folders left out) are reported through notice() once the step has filled
// the list, so the rows are in sight when the message comes. Errors that end a step are thrown.
class BaseChooser : public QObject {
    Q_OBJECT

public:
    // programFolder holds the known roots file, the product's connection file and the product.
    BaseChooser(TORQListView& list, const QString& programFolder,
                const sys::RegionalSettings& settings = sys::RegionalSettings::user(),
                QObject* parent = nullptr);
    ~BaseChooser() override;

    TORQListView& list() const { return m_list; }
    const QString& programFolder() const { return m_programFolder; }

    // --- Roots -------------------------------------------------------------------------------

    // Reads the known roots file when there is one. Throws "Cannot open file ...".
    void loadHosts();
    QStringList knownRoots() const { return hosts.lines.toStringList(); }
    // The first argument, else the first known root, else the default root.
    QString startupRoot(const QStringList& arguments) const;
    // Letter case ignored by the user's collation.
    bool isKnownRoot(const QString& root) const;
    // Appends the root and writes the known roots file. When the write fails the root stays
    // known for the rest of the run and "Cannot create file ..." is thrown.
    void rememberRoot(const QString& root);
    bool isServerRoot(const QString& root) const;

    // The commands a root allows: a server root is fetched from, never rescanned.
    struct RootCommands {
        bool refresh = true;
        bool fetch = false;
        bool operator==(const RootCommands&) const = default;
    };
    RootCommands commandsFor(const QString& root) const;
    // Leaving the root box opens the typed text, unless it is a known root (the box's own list
    // opens those) or the list must stay as it is (a batch that disables the controls takes the
    // focus out of the box; that is no leaving).
    bool mustOpenTypedRoot(const QString& root) const;
    // After a typed root was opened: remembered when it listed bases. True when it was.
    bool rememberIfListed(const QString& root);
    // The root to show after a fetch: the first known root, where the local bases are normally
    // listed, else the program's own folder, which the base was copied into.
    QString rootAfterFetch() const;

    // --- The current base --------------------------------------------------------------------

    // The folder name of the base orqcon.ini names, read once at start-up.
    void ReadIniFolderName();
    const QString& currentBaseName() const { return iniFolderName; }
    // The first row whose caption is the current base's name, letter case ignored.
    ListRow* findCurrentBaseRow() const;
    // The first row whose caption is this name, letter case ignored; searched from the top.
    ListRow* findRowByCaption(const QString& caption) const;
    // Makes the current base's row the only selected one and scrolls it into view, or clears
    // the selection when the list does not hold it.
    void selectCurrentBase();

    // --- The catalogue -----------------------------------------------------------------------

    const sys::Lines& catalogue() const { return dataBases.lines; }
    // The lines the last filter kept, in catalogue order.
    QStringList filteredCatalogue() const;

    // Opens a root: its catalogue file, or a scan when it has none, then one fill of the list.
    // A catalogue the fill cannot read (a line of fewer than three fields, a quote left open by
    // a crash, a NUL that cut it short) is only a broken cache of the folders: it is reported and
    // rebuilt by a scan.
    void open(const QString& root);
    // The first open of this root takes what was read ahead of it, when that is still the file.
    void setReadAhead(std::unique_ptr<CatalogueReadAhead> readAhead) {
        m_readAhead = std::move(readAhead);
    }
    // Rescans the root and fills the list once: with the lines matching filterText when it is
    // not empty, else with the whole catalogue and the current base's row marked.
    void refresh(const QString& root, const QString& filterText);
    // Shows the lines matching the text, or the whole catalogue for an empty text.
    void filter(const QString& filterText);

    // How a scan of the root's folders is run: in place when none is set. The window runs it on
    // a worker thread and keeps repainting and showing progress meanwhile; a scan stopped
    // through its progress leaves the catalogue and the list as they were (a silent Abort).
    using ScanRunner = std::function<BaseScan(const QString& root, ScanProgress& progress,
                                              const std::function<BaseScan()>& scan)>;
    void setScanRunner(ScanRunner runner) { m_scanRunner = std::move(runner); }

    // Rebuilds the catalogue from the root's folders and writes the catalogue file. A folder
    // without ORQ_DADOS is no root and gets nothing written; a root that is not a folder at all
    // throws "Cannot create file ...". A catalogue that could not be written is reported, and the
    // scan stands. Does not fill the list.
    void scanCatalogue(const QString& root);
    // The one way the list is refilled: with the catalogue's lines at these positions, in the
    // list's sort. Reports the new row count through rowsShown(). Throws "List index out of
    // bounds (n)" for a line of fewer than three fields, and the sort's key errors.
    void ShowDataBases(std::vector<int> positions);

    // --- Busy -------------------------------------------------------------------------------

    // While the rename batch or the test run goes on, the list must stay as it was when it
    // started: running workers hold its rows and resume by index, the test run walks it. No
    // command may refill, re-sort or refilter it until then.
    bool busy() const;

    // --- Entering a base ---------------------------------------------------------------------

    // Chooses the row to enter (the selected one, else the current base's, else the first),
    // selects it, and records it in orqcon.ini with the host taken from the root. Returns the
    // chosen base's name. Throws "Selecione um Item" for an empty list, and the errors of the
    // connection file.
    QString EnterSelectedBase(const QString& root);
    // Starts the product; nothing on success, else the system's text for the failure.
    std::optional<QString> launchProduct() const;

    // --- Testing every base ------------------------------------------------------------------

    // What a test run needs of the window: waits that keep it painting, the progress, and the
    // central display for a start of the product that failed (the run goes on after it).
    struct TestRunView {
        std::function<void(int ms)> wait;
        std::function<void(int number, int total)> progress;
        std::function<void(const QString& failure)> launchFailed;
    };
    // "Testar ORQDEF em todas" from the selected row (else the current base's, else the first)
    // to the last. Returns the number of bases entered.
    int testEveryBase(const QString& root, const TestRunView& view);
    bool testRunning() const { return m_testRun.running; }
    // The run stops after the base being tested.
    void stopTestRun() { m_testRun.stopRequested = true; }

    // --- State suffixes ----------------------------------------------------------------------

    // The batch of "Renomear Pastas para UF" over the listed rows; while it runs the list keeps
    // its order (sorting by a header is off) and renameFinished() follows its end.
    RenameBatch& renameBatch() const { return *m_renameBatch; }
    // Starts the batch; false when no listed row lacks a suffix (it is over already).
    bool startRenameBatch();

    // The selected row; with none selected, the first row becomes the selected one. Throws
    // "Selecione um item" for an empty list.
    ListRow& selectedOrFirstRow();

    // Moves the selection one row up or down and scrolls it into view; with nothing selected
    // the first row is selected first. Nothing moves past either end.
    void moveSelection(bool up);

signals:
    // The list was refilled and shows this many rows.
    void rowsShown(int count);
    // A problem worth telling that did not stop the step.
    void notice(const QString& message);
    // A state-suffix worker's error, for its own "Erro" box: shown before the worker goes on,
    // so whatever shows it must do so before returning.
    void renameError(const QString& message);
    // The rename batch has ended and the list may change again.
    void renameFinished();

private:
    void flushNotices();
    void prepareSortRanks();
    std::vector<int> allPositions() const;
    // The positions of the lines holding a non-empty filter text, found from m_filterSteps.
    const std::vector<int>& filterPositions(const QString& filterText);
    // dataBases changed: no filter result stands.
    void forgetFilters();
    // Decodes the catalogue's lines into m_rows when they changed; whether they decode.
    bool decodeCatalogue();
    template <class Step> void reporting(Step&& step);

    TORQListView& m_list;
    QString m_programFolder;
    const sys::RegionalSettings& m_settings;
    ProductIni ini;

    sys::TextList dataBases;
    // dataBases decoded, which the list shows a view of (and keeps while it does); decoded
    // anew before the next refill once dataBases changes.
    std::shared_ptr<const CatalogueRows> m_rows;
    bool m_rowsStale = true;
    QStringList dataBaseItem;
    sys::TextList hosts;
    // What the filter texts typed since dataBases changed kept, each text the start of the next:
    // a letter more looks only at the lines the shorter text kept (every line that holds the
    // longer text holds the shorter one), and a BackSpace finds its text's lines without a
    // search. A few steps back are kept, not the whole history; the last is the filter on show
    // (or the last one shown, once the box is emptied). Positions, not copies of the lines.
    struct FilterStep {
        QString text;
        std::vector<int> positions;
    };
    std::vector<FilterStep> m_filterSteps;
    QString iniFolderName;

    QStringList m_pendingNotices;
    ScanRunner m_scanRunner;
    std::unique_ptr<CatalogueReadAhead> m_readAhead;
    RenameBatch* m_renameBatch = nullptr;
    struct {
        bool running = false;
        bool stopRequested = false;
    } m_testRun;
};

} // namespace orq
