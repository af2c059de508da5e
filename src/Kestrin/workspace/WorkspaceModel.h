#pragma once

#include "markup/MarkupKind.h"
#include "markup/MarkupStyle.h"
#include "markup/RGBA.h"
#include "pdf/FileIdentity.h"
#include "pdf/PdfDocument.h"
#include "tools/EditorTool.h"
#include "tools/Gearbin.h"
#include "tools/GearbinTool.h"
#include "tools/ToolContext.h"
#include "view/PanelEdge.h"
#include "view/SidePanel.h"
#include "view/SplitMode.h"
#include "view/TileMode.h"
#include "workspace/AccountFullName.h"
#include "workspace/GearbinStore.h"
#include "workspace/StyleEdits.h"
#include "workspace/UiServices.h"

#include <QDateTime>
#include <QHash>
#include <QList>
#include <QMap>
#include <QObject>
#include <QString>
#include <QStringList>
#include <QUuid>

#include <functional>
#include <memory>
#include <optional>
#include <vector>

class QMimeData;

namespace kestrin {

class DocumentSession;
class SettingsStore;
class UiServices;
struct StringSetting;

// The application's one model: the open documents (one session per tab) and which is active,
// the side-panel layout, the current tool with its per-kind styles, the saved tool presets, the
// recent files and colours.
//
// Each published property has one change signal, emitted only when the value really changes.
// Documents are compared by their standardized path (DocumentLocation) everywhere. Alerts,
// panels, the clipboard and the file manager go through the UiServices given, so tests answer
// them with a fake; the settings are the store given. Both must outlive the model.
//
// A QObject of the main thread. Everything completes before it returns, except that dropped
// files open one event-loop turn after the drop was accepted; while a file is read the event
// loop runs, so a quit or a cancel may come in between (see slowOpening).
class WorkspaceModel : public QObject {
    Q_OBJECT

public:
    // The current time: of open requests, captured presets and style edits; tests move it by hand.
    using Clock = std::function<QDateTime()>;

    WorkspaceModel(SettingsStore& settings, UiServices& ui, QObject* parent = nullptr);
    ~WorkspaceModel() override;

    void setClock(Clock clock) { m_clock = std::move(clock); }
    // Whether this run neither restores nor stores the open-file list; asked anew every time.
    // By default the process's environment and arguments decide (SessionRestoreSwitch).
    using RestoreSwitch = std::function<bool()>;
    void setRestoreSwitch(RestoreSwitch skipsRestore) { m_skipsRestore = std::move(skipsRestore); }
    // Where the account's full name comes from when no author name is set; tests give their own.
    void setFullNameSource(FullNameSource source) {
        m_fullName = std::move(source);
        m_fullNameRead.reset();
    }

    // Published properties.
    // The open tabs in tab order; the model owns them.
    QList<DocumentSession*> documents() const;
    std::optional<QUuid> activeID() const { return m_activeID; }
    std::optional<ostrel::SidePanel> leftPanel() const { return m_leftPanel; }
    void setLeftPanel(const std::optional<ostrel::SidePanel>& panel);
    std::optional<ostrel::SidePanel> rightPanel() const { return m_rightPanel; }
    void setRightPanel(const std::optional<ostrel::SidePanel>& panel);
    std::optional<ostrel::SidePanel> bottomPanel() const { return m_bottomPanel; }
    void setBottomPanel(const std::optional<ostrel::SidePanel>& panel);
    double leftPanelWidth() const { return m_leftPanelWidth; }
    void setLeftPanelWidth(double width);
    double rightPanelWidth() const { return m_rightPanelWidth; }
    void setRightPanelWidth(double width);
    double bottomPanelHeight() const { return m_bottomPanelHeight; }
    void setBottomPanelHeight(double height);
    double thumbnailWidth() const { return m_thumbnailWidth; }
    // Kept within 48…200 and stored at once (the thumbnails panel's size slider).
    void setThumbnailWidth(double width);
    ostrel::EditorTool tool() const { return m_tool; }
    void setTool(ostrel::EditorTool tool);
    bool snapToGrid() const { return m_snapToGrid; }
    void setSnapToGrid(bool on);
    bool snapToContent() const { return m_snapToContent; }
    void setSnapToContent(bool on);
    bool snapToMarkup() const { return m_snapToMarkup; }
    void setSnapToMarkup(bool on);
    bool showGrid() const { return m_showGrid; }
    void setShowGrid(bool on);
    bool reuseMarkup() const { return m_reuseMarkup; }
    void setReuseMarkup(bool on);
    bool syncViews() const { return m_syncViews; }
    void setSyncViews(bool on);
    ostrel::SplitMode splitMode() const { return m_splitMode; }
    void setSplitMode(ostrel::SplitMode mode);
    ostrel::TileMode tileMode() const { return m_tileMode; }
    // Stored at once, like every assignment of a panel.
    void setTileMode(ostrel::TileMode mode);
    // Paths, newest first; at most 12 once changed in this run.
    QStringList recentFiles() const { return m_recentFiles; }
    QMap<ostrel::MarkupKind, ostrel::MarkupStyle> toolStyles() const { return m_toolStyles; }
    void setToolStyles(const QMap<ostrel::MarkupKind, ostrel::MarkupStyle>& styles);
    QMap<ostrel::MarkupKind, QString> subjectOverrides() const { return m_subjectOverrides; }
    void setSubjectOverrides(const QMap<ostrel::MarkupKind, QString>& overrides);
    ostrel::Gearbin gearbin() const { return m_gearbin; }
    void setGearbin(const ostrel::Gearbin& gearbin);
    QList<ostrel::RGBA> recentColors() const { return m_recentColors; }
    void setRecentColors(const QList<ostrel::RGBA>& colors);

    // Plain state.
    GearbinStore& store() { return m_store; }
    bool isRestoringLayout() const { return m_isRestoringLayout; }
    ostrel::SidePanel lastLeftPanel() const { return m_lastLeftPanel; }
    ostrel::SidePanel lastRightPanel() const { return m_lastRightPanel; }
    ostrel::SidePanel lastBottomPanel() const { return m_lastBottomPanel; }
    bool didFinishLaunch() const { return m_didFinishLaunch; }

    // The tab whose id is activeID; null when there is none.
    DocumentSession* active() const;
    DocumentSession* document(const QUuid& id) const;

    // Document operations.
    // Makes the tab active, recording the view of the tab it replaces; unknown ids do nothing.
    void activate(const QUuid& id);
    // Records the active tab's page, zoom and auto-scale flag into its session.
    void snapshotActiveView();
    // A blank letter page named "Untitled" (or "Untitled N", the first free N from 2).
    void newDocument();
    // The open panel starts in the active tab's folder, else in the folder last chosen in a
    // panel (kept between runs), else in the home folder; Save As likewise for its tab.
    void openPanel();
    // Opens each file once: a file asked for within the last 1.5 s is skipped, an open one only
    // activated; those that cannot be read are reported together in one alert.
    void open(const QStringList& paths);
    // The file being read, once its reading has taken half a second; absent otherwise. Files
    // are read off the main thread while the event loop goes on, so the window keeps answering.
    std::optional<QString> slowOpening() const { return m_slowOpening; }
    // Gives up the file being read: it opens no tab and is not reported; the files after it in
    // the same request are read as usual. Nothing while no file is being read.
    void cancelOpening();
    // A drop on the window: true when it holds local files or PDF data, before anything opens.
    // Local files ending in .pdf open one event-loop turn later; PDF data opens then as an
    // untitled document named "Dropped.pdf", which Save asks a place for.
    bool acceptDrop(const QMimeData& data);
    // Closes the tab after asking to save unsaved changes; the tab stays when the user cancels
    // or the save fails.
    void close(const QUuid& id);
    // Closes every tab in order, each asked about; a Cancel (or a failed save) ends it there,
    // leaving that tab and the ones after it open. False then.
    bool closeAll();
    // True when the tab may close: clean, saved now, or the changes were dropped.
    bool confirmClose(DocumentSession& session);
    void closeOthers(const QUuid& keeping);
    bool save(const QUuid& id);
    // Asks where and writes there. A file open in another tab is refused.
    bool saveAs(DocumentSession& session);
    // Writes the tab's document with its markups to path. A failure is reported, with the
    // reason as the alert's detail, and leaves the tab as it was: its file, name, markups and
    // unsaved state. A path open in another tab is refused. Writing to the tab's own file when
    // another program changed, replaced or removed it since it was opened or last saved asks
    // first: Save As… goes on to saveAs(), Cancel writes nothing.
    bool write(DocumentSession& session, const QString& path);
    void showInFileManager(const QUuid& id);
    void copyPath(const QUuid& id);

    // Launch and quit (WorkspaceLaunch.cpp).
    // The launch step: reopens the files of the last run, then the files asked for at launch,
    // and stores the list. Only the first call restores; later calls only open their files.
    void finishLaunch(const QStringList& launchPaths);
    // Stores the files open in tabs, in tab order, unless the restore switch is on.
    void persistOpenSession();
    // Asks about every unsaved tab before the program quits, bringing each to the front; false
    // as soon as one answer keeps the program running. Closes no tab.
    bool confirmCloseAllForQuit();
    // Panel layout (WorkspaceModelLayout.cpp). Every assignment of an edge's panel or of the
    // tile mode is stored at once; a shown panel also becomes its edge's last panel.
    // A collapsed edge opens with its last panel; a shown one collapses, keeping it as the last.
    void toggleEdge(ostrel::PanelEdge edge);
    // Shows the panel on its own edge, or collapses the edge when it shows exactly this panel.
    void toggle(ostrel::SidePanel panel);
    // Stores the sizes as they are, at the end of a resize drag (the drag keeps them in range).
    void persistPanelSizes();

    // Tools, colours and presets (WorkspaceModelTools.cpp).
    // Makes the tool current, dropping the active tab's gesture and hint; a tool that makes
    // markups shows the Properties panel on the right.
    void selectTool(ostrel::EditorTool tool);
    // What a pointer event works with, built afresh from the current tool, its default style
    // and subject, the author and the switches.
    ostrel::ToolContext toolContext() const;
    // The author of new markups: the setting, else the account's full name, else "Author".
    QString authorName() const;
    // Appends a preset made from the markup, stores the presets and shows them.
    void captureTool(const ostrel::Markup& markup);
    // Takes the preset's style and subject as its kind's defaults and selects the tool making
    // that kind, with nothing selected. A kind no tool makes changes nothing.
    void apply(const ostrel::GearbinTool& preset);
    void removeTool(const QUuid& id);
    void restoreDefaultTools();
    // The same after asking the user; nothing changes on Cancel. Restoring keeps the replaced
    // presets file as a backup beside it (see GearbinStore::saveKeepingBackup).
    void removeToolAfterAsking(const QUuid& id);
    void restoreDefaultToolsAfterAsking();
    // Puts the colour, opaque, at the front of the recent colours (at most 12) and stores them;
    // a (nearly) transparent one is ignored.
    void rememberColor(const ostrel::RGBA& color);

    // Style edits (WorkspaceModelStyleEdits.cpp). With a selection in `session`, one undo step
    // named `actionName` for the selected markups the edit changes, nothing when it changes
    // none; without, the edit goes into the current tool's default style (no step), and a tool
    // that makes no markup takes nothing. `session` may be null.
    void applyStyleEdit(DocumentSession* session, const QString& actionName,
                        const std::function<void(ostrel::Markup&)>& edit);
    void applyStyleEdit(DocumentSession* session, const StyleEdit& edit) {
        applyStyleEdit(session, edit.actionName, edit.apply);
    }

signals:
    void documentsChanged();
    void activeIDChanged();
    void leftPanelChanged();
    void rightPanelChanged();
    void bottomPanelChanged();
    void leftPanelWidthChanged();
    void rightPanelWidthChanged();
    void bottomPanelHeightChanged();
    void thumbnailWidthChanged();
    void toolChanged();
    void snapToGridChanged();
    void snapToContentChanged();
    void snapToMarkupChanged();
    void showGridChanged();
    void reuseMarkupChanged();
    void syncViewsChanged();
    void splitModeChanged();
    void tileModeChanged();
    void recentFilesChanged();
    void toolStylesChanged();
    void subjectOverridesChanged();
    void gearbinChanged();
    void recentColorsChanged();
    void slowOpeningChanged();

private:
    struct RecentOpen {
        QString path;
        QDateTime at;
    };

    template <class T>
    void publish(T& field, const T& value, void (WorkspaceModel::*changed)()) {
        if (field == value) {
            return;
        }
        field = value;
        emit(this->*changed)();
    }
    void setActiveID(const std::optional<QUuid>& id);
    void setRecentFiles(const QStringList& paths);

    // The alert for the file when it cannot be opened.
    std::optional<AlertText> openOne(const QString& path);
    // How a reading ended: with the file read (or found unreadable), given up by the user, or
    // left because the program is quitting.
    enum class ReadingEnd { read, cancelled, quitting };
    // A file read off the main thread: its document (none when it is unreadable) and the import
    // of its annotations, prepared there too.
    struct ReadFile;
    ReadingEnd readOffTheMainThread(const QString& path, std::unique_ptr<ReadFile>& file);
    void setSlowOpening(const std::optional<QString>& name);
    void addDocument(std::unique_ptr<DocumentSession> session);
    void rememberRecent(const QString& path);
    // Takes the file off the recent files (a file that is gone).
    void forgetRecent(const QString& path);
    // Writes to the standardized location without asking about changes on disk.
    bool writeFile(DocumentSession& session, const QString& location);
    // The tab's own file at location is not the one it was opened from or last saved to.
    bool changedOnDisk(const DocumentSession& session, const QString& location) const;
    QString nextUntitledName() const;
    QString suggestedName(const DocumentSession& session) const;
    QString panelFolder(const DocumentSession* session) const;
    void rememberPanelFolder(const QString& chosenPath);

    // Panel layout (WorkspaceModelLayout.cpp).
    struct EdgeLayout;
    static const EdgeLayout& edgeLayout(ostrel::PanelEdge edge);
    void setEdgePanel(ostrel::PanelEdge edge, const std::optional<ostrel::SidePanel>& panel);
    void persistEdge(ostrel::PanelEdge edge);
    // Reads the layout of the last run; stores nothing.
    void restorePanelLayout();
    // The stored panel when it names one of that edge's panels.
    std::optional<ostrel::SidePanel> sidePanel(const StringSetting& key, ostrel::PanelEdge edge) const;

    // Tools, colours and presets (WorkspaceModelTools.cpp).
    // Selects the tool a tab asks for once control returns to the event loop.
    void followToolRequests(DocumentSession& session);
    // A former author name counts while ours holds no text at all.
    void carryOverAuthorName();
    void restoreRecentColors();

    SettingsStore& m_settings;
    UiServices& m_ui;
    Clock m_clock;
    RestoreSwitch m_skipsRestore;
    FullNameSource m_fullName = accountFullName;
    // Read once: every repaint of a canvas asks for the tool context, and reading the account
    // database took a good part of a millisecond each time.
    mutable std::optional<QString> m_fullNameRead;

    std::vector<std::unique_ptr<DocumentSession>> m_documents;
    std::optional<QUuid> m_activeID;
    std::optional<ostrel::SidePanel> m_leftPanel = ostrel::SidePanel::thumbnails;
    std::optional<ostrel::SidePanel> m_rightPanel;
    std::optional<ostrel::SidePanel> m_bottomPanel = ostrel::SidePanel::markups;
    double m_leftPanelWidth = 248;
    double m_rightPanelWidth = 320;
    double m_bottomPanelHeight = 210;
    double m_thumbnailWidth = 72;
    ostrel::EditorTool m_tool = ostrel::EditorTool::pointer;
    bool m_snapToGrid = false;
    bool m_snapToContent = false;
    bool m_snapToMarkup = false;
    bool m_showGrid = false;
    bool m_reuseMarkup = true;
    bool m_syncViews = false;
    ostrel::SplitMode m_splitMode = ostrel::SplitMode::none;
    ostrel::TileMode m_tileMode = ostrel::TileMode::none;
    QStringList m_recentFiles;
    QMap<ostrel::MarkupKind, ostrel::MarkupStyle> m_toolStyles;
    QMap<ostrel::MarkupKind, QString> m_subjectOverrides;
    ostrel::Gearbin m_gearbin;
    QList<ostrel::RGBA> m_recentColors;

    // Each tab's file as it was read at open or written at the last save, by tab.
    QHash<QUuid, FileIdentity> m_fileIdentities;
    GearbinStore m_store;
    QList<RecentOpen> m_recentOpens;
    bool m_isRestoringLayout = false;
    ostrel::SidePanel m_lastLeftPanel = ostrel::SidePanel::thumbnails;
    ostrel::SidePanel m_lastRightPanel = ostrel::SidePanel::properties;
    ostrel::SidePanel m_lastBottomPanel = ostrel::SidePanel::markups;
    bool m_didFinishLaunch = false;
    std::optional<QString> m_slowOpening;
    // Ends the wait for the file being read with a cancel; empty while none is read.
    std::function<void()> m_cancelReading;
    // Set when a reading was left because the program is quitting: the files after it in the
    // request are not read.
    bool m_quitWhileReading = false;
};

} // namespace kestrin
