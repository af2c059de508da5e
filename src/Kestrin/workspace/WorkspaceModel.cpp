/*
 * Keeps the open documents and the one in front, and carries out opening, closing and saving them.
 * A request to open passes through open, which drops repeats and gathers failures, then openOne,
 * which has the file read on another thread, and ends in addDocument. Both ways of saving, write
 * and saveAs, end in writeFile, which updates the session, its file identity, the recent files and
 * the stored list of open files together. The main thread runs a nested event loop while a file is
 * read, so other requests can arrive in the middle of an opening.
 */
#include "workspace/WorkspaceModel.h"

#include "pdf/FileIdentity.h"
#include "session/DocumentSession.h"
#include "session/PdfViewPort.h"
#include "workspace/BlankPDF.h"
#include "workspace/DocumentLocation.h"
#include "workspace/SessionRestoreSwitch.h"
#include "workspace/SettingsStore.h"
#include "workspace/UiServices.h"

#include <QCoreApplication>
#include <QCursor>
#include <QDir>
#include <QEventLoop>
#include <QFile>
#include <QFileInfo>
#include <QGuiApplication>
#include <QMimeData>
#include <QPointer>
#include <QSet>
#include <QTimer>
#include <QUrl>

#include <algorithm>
#include <atomic>
#include <memory>
#include <mutex>
#include <thread>

namespace kestrin {

namespace {

// Requests for one file within this window are one request (a file manager may ask twice).
constexpr qint64 repeatedOpenWindowMs = 1500;
constexpr int recentFilesLimit = 12;
const QString pdfMimeType = QStringLiteral("application/pdf");

QString fileName(const QString& path) {
    return QFileInfo(path).fileName();
}

} // namespace

// What the reading thread hands over. Without a document the file could not be opened, and the
// import stays null too, as it is prepared from the document.
struct WorkspaceModel::ReadFile {
    std::optional<PdfDocument> document;
    std::shared_ptr<DocumentSession::PreparedImport> import;
};

// Reads the file on a thread of its own while the event loop goes on: MuPDF may take seconds
// over a large or broken file, and the window must keep answering meanwhile; the annotations
// are taken in there too (thousands of markups take seconds as well). From half a second on
// the busy cursor and the file's name show, with a way to cancel. A cancel, or the event loop
// asked to end (the program quits), stops the reading where it is; what it made goes with its
// thread.
WorkspaceModel::ReadingEnd WorkspaceModel::readOffTheMainThread(const QString& path,
                                                                std::unique_ptr<ReadFile>& file) {
    // Shared by both threads through a shared_ptr, because after a cancel the function returns
    // while the detached thread may still be running. The stop flag is atomic since the thread
    // looks at it during the reading without holding the mutex.
    struct Reading {
        std::mutex mutex;
        ReadFile file;
        std::atomic<bool> stop{false};
    };
    auto reading = std::make_shared<Reading>();
    QEventLoop loop;
    QPointer<QEventLoop> waiting(&loop);
    // The loop ends with one of these codes; with 0 when the program quits.
    enum Code { readingDone = 1, readingCancelled = 2 };
    std::thread([reading, path, waiting] {
        ReadFile read;
        read.document = PdfDocument::open(path, nullptr, &reading->stop);
        if (read.document) {
            read.import = DocumentSession::prepareImport(*read.document, &reading->stop);
        }
        // The lock makes testing the flag and storing the result one step. Either the result is
        // stored before the waiting side looks, or the thread sees the flag and drops what it
        // read.
        std::lock_guard lock(reading->mutex);
        // A reading given up has nobody waiting, and the application may be on its way out.
        if (reading->stop) {
            return;
        }
        reading->file = std::move(read);
        // The loop has to be ended on its own thread, so the call is queued to the application
        // object. If the reading finishes before loop.exec() starts, the call waits in the event
        // queue, so the exit is not lost. The QPointer is null once the loop on the stack is gone,
        // which makes a late call harmless.
        QMetaObject::invokeMethod(
            QCoreApplication::instance(),
            [waiting] {
                if (waiting) {
                    waiting->exit(readingDone);
                }
            },
            Qt::QueuedConnection);
    }).detach();

    // A file opened while another is read waits inside that reading; the outer one's cancel and
    // line come back when it is done.
    const std::function<void()> outerCancel = std::move(m_cancelReading);
    const std::optional<QString> outerSlow = m_slowOpening;
    // This holds a reference to the local loop, so it has to be replaced before the function
    // returns. With nested readings it belongs to the innermost one, which is the one
    // cancelOpening ends.
    m_cancelReading = [&loop] { loop.exit(readingCancelled); };
    setSlowOpening(std::nullopt);

    // Most files open in a moment: the cursor and the line change only for the others.
    constexpr int busyAfterMs = 500;
    bool busy = false;
    QTimer slow;
    slow.setSingleShot(true);
    QObject::connect(&slow, &QTimer::timeout, [&] {
        if (qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
            QGuiApplication::setOverrideCursor(QCursor(Qt::BusyCursor));
            // Remembers that an override cursor was pushed. Override cursors form a stack, so the
            // restore below must match exactly one push, and there is none when the file was quick
            // or the application has no GUI.
            busy = true;
        }
        setSlowOpening(fileName(path));
    });
    slow.start(busyAfterMs);
    const int code = loop.exec();
    slow.stop();
    if (busy) {
        QGuiApplication::restoreOverrideCursor();
    }
    m_cancelReading = outerCancel;
    setSlowOpening(outerSlow);
    std::lock_guard lock(reading->mutex);
    // Setting the flag tells the thread to give up, and its result is ignored even if it was
    // stored just before the cancel. Any code other than the two named ones counts as quitting.
    if (code != readingDone) {
        reading->stop = true;
        return code == readingCancelled ? ReadingEnd::cancelled : ReadingEnd::quitting;
    }
    file = std::make_unique<ReadFile>(std::move(reading->file));
    return ReadingEnd::read;
}

void WorkspaceModel::cancelOpening() {
    // Does nothing when no file is being read.
    if (m_cancelReading) {
        m_cancelReading();
    }
}

void WorkspaceModel::setSlowOpening(const std::optional<QString>& name) {
    publish(m_slowOpening, name, &WorkspaceModel::slowOpeningChanged);
}

WorkspaceModel::WorkspaceModel(SettingsStore& settings, UiServices& ui, QObject* parent)
    : QObject(parent), m_settings(settings), m_ui(ui), m_clock([] { return QDateTime::currentDateTimeUtc(); }),
      m_skipsRestore([] { return SessionRestoreSwitch::skipsRestore(); }) {
    for (ostrel::MarkupKind kind : ostrel::allCases<ostrel::MarkupKind>()) {
        m_toolStyles.insert(kind, ostrel::MarkupStyle::standard(kind));
    }
    m_gearbin = m_store.load();
    // The former program's list counts only while ours was never written.
    std::optional<QStringList> recent = m_settings.value(Settings::recentFiles);
    // The test is for an absent value, not an empty list. Once an empty list of our own is stored,
    // the former entries do not come back.
    if (!recent) {
        recent = m_settings.value(Settings::formerRecentFiles);
    }
    m_recentFiles = recent.value_or(QStringList());
    carryOverAuthorName();
    restorePanelLayout();
    restoreRecentColors();
}

WorkspaceModel::~WorkspaceModel() = default;

// The pointers are borrowed from m_documents, which owns the sessions. A caller should not keep
// one across a close, since the session is destroyed when close returns.
QList<DocumentSession*> WorkspaceModel::documents() const {
    QList<DocumentSession*> list;
    list.reserve(qsizetype(m_documents.size()));
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        list.append(session.get());
    }
    return list;
}

void WorkspaceModel::setActiveID(const std::optional<QUuid>& id) {
    publish(m_activeID, id, &WorkspaceModel::activeIDChanged);
}
void WorkspaceModel::setLeftPanelWidth(double width) {
    publish(m_leftPanelWidth, width, &WorkspaceModel::leftPanelWidthChanged);
}
void WorkspaceModel::setRightPanelWidth(double width) {
    publish(m_rightPanelWidth, width, &WorkspaceModel::rightPanelWidthChanged);
}
void WorkspaceModel::setBottomPanelHeight(double height) {
    publish(m_bottomPanelHeight, height, &WorkspaceModel::bottomPanelHeightChanged);
}
void WorkspaceModel::setTool(ostrel::EditorTool tool) {
    publish(m_tool, tool, &WorkspaceModel::toolChanged);
}
void WorkspaceModel::setSnapToGrid(bool on) {
    publish(m_snapToGrid, on, &WorkspaceModel::snapToGridChanged);
}
void WorkspaceModel::setSnapToContent(bool on) {
    publish(m_snapToContent, on, &WorkspaceModel::snapToContentChanged);
}
void WorkspaceModel::setSnapToMarkup(bool on) {
    publish(m_snapToMarkup, on, &WorkspaceModel::snapToMarkupChanged);
}
void WorkspaceModel::setShowGrid(bool on) {
    publish(m_showGrid, on, &WorkspaceModel::showGridChanged);
}
void WorkspaceModel::setReuseMarkup(bool on) {
    publish(m_reuseMarkup, on, &WorkspaceModel::reuseMarkupChanged);
}
void WorkspaceModel::setSyncViews(bool on) {
    publish(m_syncViews, on, &WorkspaceModel::syncViewsChanged);
}
void WorkspaceModel::setSplitMode(ostrel::SplitMode mode) {
    publish(m_splitMode, mode, &WorkspaceModel::splitModeChanged);
}
void WorkspaceModel::setRecentFiles(const QStringList& paths) {
    publish(m_recentFiles, paths, &WorkspaceModel::recentFilesChanged);
}
void WorkspaceModel::setToolStyles(const QMap<ostrel::MarkupKind, ostrel::MarkupStyle>& styles) {
    publish(m_toolStyles, styles, &WorkspaceModel::toolStylesChanged);
}
void WorkspaceModel::setSubjectOverrides(const QMap<ostrel::MarkupKind, QString>& overrides) {
    publish(m_subjectOverrides, overrides, &WorkspaceModel::subjectOverridesChanged);
}
void WorkspaceModel::setGearbin(const ostrel::Gearbin& gearbin) {
    publish(m_gearbin, gearbin, &WorkspaceModel::gearbinChanged);
}
void WorkspaceModel::setRecentColors(const QList<ostrel::RGBA>& colors) {
    publish(m_recentColors, colors, &WorkspaceModel::recentColorsChanged);
}

// Null when nothing is active, and also when the active id no longer belongs to an open document,
// as happens for a moment inside close.
DocumentSession* WorkspaceModel::active() const {
    return m_activeID ? document(*m_activeID) : nullptr;
}

DocumentSession* WorkspaceModel::document(const QUuid& id) const {
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        if (session->id() == id) {
            return session.get();
        }
    }
    return nullptr;
}

void WorkspaceModel::activate(const QUuid& id) {
    if (m_activeID == id || !document(id)) {
        return;
    }
    // The snapshot comes first because it finds its session through the active id, which the next
    // line changes.
    snapshotActiveView();
    setActiveID(id);
}

void WorkspaceModel::snapshotActiveView() {
    DocumentSession* session = active();
    if (!session) {
        return;
    }
    PdfViewPort* view = session->pdfView();
    if (!view) {
        return;
    }
    const std::optional<int> shown = view->currentPageIndex();
    // The view's page counts only when it lies in the document: with 10 pages, 0 to 9 are taken,
    // while -1, 10 or no page at all fall back to the page the session already holds.
    const bool inDocument = shown && *shown >= 0 && *shown < session->pdfDocument().pageCount();
    const int pageIndex = inDocument ? *shown : session->currentPageIndex();
    const double scale = view->scaleFactor();
    const bool autoScales = view->autoScales();
    session->setSavedScale(scale);
    session->setSavedAutoScales(autoScales);
    session->applyViewState(scale, autoScales, pageIndex);
}

// The order matters here. The outgoing tab's view is recorded while that tab is still active, the
// id is read before the session is moved away, and the session is in the list before either signal
// goes out, so a listener can look it up by its id.
void WorkspaceModel::addDocument(std::unique_ptr<DocumentSession> session) {
    snapshotActiveView();
    const QUuid id = session->id();
    followToolRequests(*session);
    m_documents.push_back(std::move(session));
    emit documentsChanged();
    setActiveID(id);
}

QString WorkspaceModel::nextUntitledName() const {
    QSet<QString> names;
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        names.insert(session->displayName());
    }
    const QString untitled = QStringLiteral("Untitled");
    if (!names.contains(untitled)) {
        return untitled;
    }
    // Finds the smallest free number: with "Untitled" and "Untitled 3" open, the next name is
    // "Untitled 2". Only open tabs are counted, so a closed tab's name can be used again. The loop
    // ends because the set of names is finite.
    for (int n = 2;; ++n) {
        const QString name = untitled + QLatin1Char(' ') + QString::number(n);
        if (!names.contains(name)) {
            return name;
        }
    }
}

void WorkspaceModel::newDocument() {
    std::optional<PdfDocument> blank = BlankPDF::makeLetter();
    if (!blank || blank->pageCount() < 1) {
        m_ui.showAlert(AlertText::couldNotCreatePdf());
        return;
    }
    // There is no path yet, so the first save goes through saveAs.
    addDocument(std::make_unique<DocumentSession>(*blank, std::nullopt, nextUntitledName()));
}

void WorkspaceModel::openPanel() {
    const QStringList chosen = m_ui.choosePdfsToOpen(panelFolder(active()));
    if (!chosen.isEmpty()) {
        rememberPanelFolder(chosen.constFirst());
        open(chosen);
    }
}

QString WorkspaceModel::panelFolder(const DocumentSession* session) const {
    if (session && session->url()) {
        return QFileInfo(*session->url()).absolutePath();
    }
    const std::optional<QString> last = m_settings.value(Settings::lastPanelFolder);
    // The stored folder may have been removed or renamed since it was remembered, so it is used
    // only while it still exists as a folder.
    if (last && !last->isEmpty() && QFileInfo(*last).isDir()) {
        return *last;
    }
    return QDir::homePath();
}

void WorkspaceModel::rememberPanelFolder(const QString& chosenPath) {
    m_settings.setValue(Settings::lastPanelFolder, QFileInfo(chosenPath).absolutePath());
}

void WorkspaceModel::open(const QStringList& paths) {
    // One time serves the whole list, so a slow file does not make the later ones look like newer
    // requests.
    const QDateTime now = m_clock();
    // An entry exactly at the window's edge still counts.
    m_recentOpens.removeIf([&](const RecentOpen& entry) { return entry.at.msecsTo(now) > repeatedOpenWindowMs; });
    QSet<QString> seen;
    QList<std::pair<QString, AlertText>> failures;
    m_quitWhileReading = false;
    for (const QString& path : paths) {
        if (m_quitWhileReading) {
            break;
        }
        const QString location = DocumentLocation::standardized(path);
        if (seen.contains(location)) {
            continue;
        }
        seen.insert(location);
        const bool requestedLately = std::any_of(m_recentOpens.cbegin(), m_recentOpens.cend(),
                                                 [&](const RecentOpen& entry) { return entry.path == location; });
        if (requestedLately) {
            continue;
        }
        // The entry is added before the reading starts, because a second request for the same file
        // can arrive through the nested event loop while the first is still being read. A request
        // 1500 ms after the first is skipped, and one 1501 ms after is taken. Failed openings
        // leave an entry as well.
        m_recentOpens.append({location, now});
        if (std::optional<AlertText> failure = openOne(location)) {
            // Failures are gathered and shown after the loop, so a list with several bad files
            // brings up one alert and does not hold up the others.
            failures.append({fileName(location), *failure});
        }
    }
    // Before the launch step the stored list is still the last run's, waiting to be restored.
    if (m_didFinishLaunch) {
        persistOpenSession();
    }
    if (m_quitWhileReading) {
        return; // the program is ending
    }
    if (failures.size() == 1) {
        m_ui.showAlert(failures.front().second);
    } else if (failures.size() > 1) {
        m_ui.showAlert(AlertText::couldNotOpenSeveral(failures));
    }
}

// Returns a text only for a failure the user should hear about. A new tab, a tab that was already
// open, a cancel and a quit all return nothing. The path must already be standardized, since it is
// compared directly with the standardized paths of the open tabs.
std::optional<AlertText> WorkspaceModel::openOne(const QString& path) {
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        if (session->url() && DocumentLocation::standardized(*session->url()) == path) {
            activate(session->id());
            return std::nullopt;
        }
    }
    // A dangling link counts as missing too.
    if (!QFileInfo::exists(path)) {
        // Only a missing file leaves the recent list; one that exists but cannot be read keeps its
        // entry.
        forgetRecent(path);
        return AlertText::couldNotFind(path);
    }
    if (!QFileInfo(path).isFile()) {
        return AlertText::couldNotOpen(fileName(path));
    }
    std::unique_ptr<ReadFile> file;
    switch (readOffTheMainThread(path, file)) {
    case ReadingEnd::quitting:
        m_quitWhileReading = true;
        return std::nullopt;
    case ReadingEnd::cancelled:
        return std::nullopt;
    case ReadingEnd::read:
        break;
    }
    const std::optional<PdfDocument>& document = file->document;
    if (!document) {
        return AlertText::couldNotOpen(fileName(path));
    }
    auto session =
        std::make_unique<DocumentSession>(*document, path, fileName(path), std::move(file->import));
    // Kept so that changedOnDisk can later tell whether the file is still the one that was read. A
    // document without an identity is saved without that question.
    if (const std::optional<FileIdentity> identity = document->sourceIdentity()) {
        m_fileIdentities.insert(session->id(), *identity);
    }
    addDocument(std::move(session));
    rememberRecent(path);
    return std::nullopt;
}

// Returns whether the drop is taken. Local files come before PDF data carried in the drop itself,
// and a drop of local files is taken even when none of them is a PDF, in which case nothing opens.
bool WorkspaceModel::acceptDrop(const QMimeData& data) {
    QStringList files;
    bool hasLocalFiles = false;
    for (const QUrl& url : data.urls()) {
        if (url.isLocalFile()) {
            hasLocalFiles = true;
            files.append(url.toLocalFile());
        }
    }
    if (hasLocalFiles) {
        files.removeIf([](const QString& file) {
            return QFileInfo(file).suffix().compare(QLatin1String("pdf"), Qt::CaseInsensitive) != 0;
        });
        if (!files.isEmpty()) {
            // Opening may run an event loop and show alerts, so it waits until the drop handler
            // has returned. With this object as the context, the call is dropped if the model is
            // destroyed first.
            QTimer::singleShot(0, this, [this, files] { open(files); });
        }
        return true;
    }
    if (!data.hasFormat(pdfMimeType)) {
        return false;
    }
    // The document keeps the dropped bytes itself: no file until the user saves it somewhere.
    const QByteArray bytes = data.data(pdfMimeType);
    QTimer::singleShot(0, this, [this, bytes] {
        const QString name = QStringLiteral("Dropped.pdf");
        std::optional<PdfDocument> document = PdfDocument::openData(bytes);
        if (!document) {
            m_ui.showAlert(AlertText::couldNotOpen(name));
            return;
        }
        addDocument(std::make_unique<DocumentSession>(*document, std::nullopt, name));
    });
    return true;
}

void WorkspaceModel::close(const QUuid& id) {
    DocumentSession* session = document(id);
    if (!session || !confirmClose(*session)) {
        return;
    }
    const bool wasActive = m_activeID == id;
    if (wasActive) {
        snapshotActiveView();
    }
    // The session goes only after the list no longer shows it.
    std::vector<std::unique_ptr<DocumentSession>> removed;
    // Moving the session into the local list keeps it alive until the function returns, so
    // receivers of the signals below can still let go of their pointers to it.
    for (auto it = m_documents.begin(); it != m_documents.end();) {
        if ((*it)->id() == id) {
            removed.push_back(std::move(*it));
            it = m_documents.erase(it);
        } else {
            ++it;
        }
    }
    m_fileIdentities.remove(id);
    emit documentsChanged();
    if (wasActive) {
        // The last tab in the list takes over, not the neighbour: closing A among A, B and C
        // brings C to the front. Closing a tab in the background leaves the active one as it is.
        setActiveID(m_documents.empty() ? std::nullopt : std::optional<QUuid>(m_documents.back()->id()));
    }
    if (m_documents.size() <= 1) {
        setTileMode(ostrel::TileMode::none);
    }
    persistOpenSession();
}

// True means that the tab may go. Choosing to save counts only when the file was really written,
// so a cancelled save panel or a failed write keeps the tab open. The quit step in
// confirmCloseAllForQuit relies on the same answer.
bool WorkspaceModel::confirmClose(DocumentSession& session) {
    if (!session.isDirty()) {
        return true;
    }
    switch (m_ui.askToSaveChanges(AlertText::saveChanges(session.displayName()))) {
    case SaveChoice::save:
        return session.url() ? write(session, *session.url()) : saveAs(session);
    case SaveChoice::cancel:
        return false;
    case SaveChoice::dontSave:
        return true;
    }
    return false;
}

void WorkspaceModel::closeOthers(const QUuid& keeping) {
    // The ids are collected first because close removes entries from the list being walked.
    // Cancelling the question for one tab keeps that tab and goes on with the next.
    QList<QUuid> others;
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        if (session->id() != keeping) {
            others.append(session->id());
        }
    }
    for (const QUuid& id : std::as_const(others)) {
        close(id);
    }
    activate(keeping);
}

bool WorkspaceModel::closeAll() {
    QList<QUuid> ids;
    for (const std::unique_ptr<DocumentSession>& session : m_documents) {
        ids.append(session->id());
    }
    for (const QUuid& id : std::as_const(ids)) {
        close(id);
        // close reports nothing itself, so a document that is still there means the user cancelled
        // or the save failed. The tabs closed before it stay closed.
        if (document(id)) {
            return false;
        }
    }
    return true;
}

bool WorkspaceModel::save(const QUuid& id) {
    DocumentSession* session = document(id);
    if (!session) {
        return false;
    }
    return session->url() ? write(*session, *session->url()) : saveAs(*session);
}

QString WorkspaceModel::suggestedName(const DocumentSession& session) const {
    if (session.url()) {
        return fileName(*session.url());
    }
    // A new document shown as "Untitled 2" is offered as "Untitled 2.pdf".
    return withPdfEnding(session.displayName());
}

bool WorkspaceModel::saveAs(DocumentSession& session) {
    const std::optional<QString> target =
        m_ui.choosePdfSaveTarget(suggestedName(session), panelFolder(&session));
    if (!target) {
        return false;
    }
    // Remembered as soon as the user has chosen, even if the writing then fails.
    rememberPanelFolder(*target);
    // The user chose the file and agreed to replace it, even when it is this tab's own file
    // that another program changed.
    return writeFile(session, DocumentLocation::standardized(*target));
}

bool WorkspaceModel::write(DocumentSession& session, const QString& path) {
    const QString location = DocumentLocation::standardized(path);
    // The question arises only when the target is the session's own file. Declining it returns
    // false and writes nothing, so the session stays dirty.
    if (session.url() && DocumentLocation::standardized(*session.url()) == location && changedOnDisk(session, location)) {
        if (m_ui.confirm(AlertText::changedByAnotherProgram(fileName(location)), QStringLiteral("Save As…"),
                         ActionKind::plain)) {
            return saveAs(session);
        }
        return false;
    }
    return writeFile(session, location);
}

bool WorkspaceModel::changedOnDisk(const DocumentSession& session, const QString& location) const {
    const auto known = m_fileIdentities.constFind(session.id());
    // Without a recorded identity nothing can be compared, and the file counts as unchanged. If
    // there was one and the file now yields none, the two differ and the file counts as changed.
    return known != m_fileIdentities.cend() && FileIdentity::of(location) != *known;
}

bool WorkspaceModel::writeFile(DocumentSession& session, const QString& location) {
    // Two tabs on one file would each overwrite what the other saved.
    for (const std::unique_ptr<DocumentSession>& other : m_documents) {
        if (other.get() != &session && other->url() && DocumentLocation::standardized(*other->url()) == location) {
            m_ui.showAlert(AlertText::openInAnotherTab(fileName(location)));
            return false;
        }
    }
    // A failed appearance pass still leaves every markup in its annotation's payload, so the
    // file is written all the same.
    session.prepareForSave();
    QString reason;
    if (!session.pdfDocument().save(location, &reason)) {
        m_ui.showAlert(AlertText::couldNotSave(fileName(location), reason));
        return false;
    }
    // Our own save gives the file a new identity. Without recording it here, the next save would
    // take that change for another program's. When none can be read the old entry is removed,
    // since it describes the file before this save.
    if (const std::optional<FileIdentity> identity = FileIdentity::of(location)) {
        m_fileIdentities.insert(session.id(), *identity);
    } else {
        m_fileIdentities.remove(session.id());
    }
    // The session changes only after the write succeeded, so a failure leaves its path, name and
    // unsaved state as they were.
    session.setUrl(location);
    session.setDisplayName(fileName(location));
    session.setDirty(false);
    rememberRecent(location);
    persistOpenSession();
    return true;
}

void WorkspaceModel::showInFileManager(const QUuid& id) {
    DocumentSession* session = document(id);
    if (session && session->url()) {
        m_ui.showInFileManager(*session->url());
        return;
    }
    m_ui.showAlert(AlertText::notSavedToDiskYet());
}

void WorkspaceModel::copyPath(const QUuid& id) {
    DocumentSession* session = document(id);
    if (!session) {
        return;
    }
    // A document without a file has no path, so its display name is copied instead.
    m_ui.copyToClipboard(session->url().value_or(session->displayName()));
}

void WorkspaceModel::forgetRecent(const QString& path) {
    const QString location = DocumentLocation::standardized(path);
    QStringList recent = m_recentFiles;
    // Entries are standardized for the comparison, since the stored list may spell the same file
    // differently. When nothing matched, the list is neither published nor stored again.
    if (recent.removeIf([&](const QString& entry) { return DocumentLocation::standardized(entry) == location; }) == 0) {
        return;
    }
    setRecentFiles(recent);
    m_settings.setValue(Settings::recentFiles, m_recentFiles);
}

void WorkspaceModel::rememberRecent(const QString& path) {
    const QString location = DocumentLocation::standardized(path);
    QStringList recent = m_recentFiles;
    // Removing the old entry before adding the new one moves a known file to the front: opening C
    // with A, B, C listed gives C, A, B. A thirteenth file pushes out the oldest entry.
    recent.removeIf([&](const QString& entry) { return DocumentLocation::standardized(entry) == location; });
    recent.prepend(location);
    if (recent.size() > recentFilesLimit) {
        recent.resize(recentFilesLimit);
    }
    setRecentFiles(recent);
    m_settings.setValue(Settings::recentFiles, m_recentFiles);
}

} // namespace kestrin
