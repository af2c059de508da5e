#pragma once

#include "editing/DocumentMarkupState.h"
#include "editing/History.h"
#include "editing/MarkupCommand.h"
#include "editing/MarkupDraft.h"
#include "geometry/Rect2.h"
#include "geometry/Vec2.h"
#include "markup/Markup.h"
#include "markup/MarkupsByPage.h"
#include "pdf/PdfAnnotation.h"
#include "pdf/PdfDocument.h"
#include "session/BookmarkItem.h"
#include "session/CalibrationPrompt.h"
#include "session/DepthPrompt.h"
#include "session/Interaction.h"
#include "session/TextPrompt.h"
#include "session/ViewHistory.h"
#include "thumbnails/PageThumbnailStore.h"
#include "tools/EditorTool.h"
#include "tools/ToolContext.h"
#include "view/PageLayoutMode.h"
#include "view/ViewCommand.h"

#include <QHash>
#include <QImage>
#include <QList>
#include <QObject>
#include <QPointer>
#include <QSet>
#include <QString>
#include <QUuid>

#include <atomic>
#include <memory>
#include <optional>
#include <vector>

namespace kestrin {

class KestrinMarkupAnnotation;
class PdfViewPort;
class ThumbnailGrid;

// One open document (one tab): its PDF, its markups and page scales, selection, undo history,
// prompts and view state, and everything the views show of it.
//
// The markups live in `state()`; the session mirrors them into the PDF as one managed
// annotation per displayed markup, plus one hidden scale store on page 0 while any page has a
// scale, so that saving the document saves them. Every undoable change enters through
// perform() or the pair applyTransient() / commitDiff(); each ends with the annotations in line,
// the history told (historyChanged) and the thumbnails of the touched pages invalidated.
//
// Undo is per session: undo() and redo() step this document's own History, never another tab's.
//
// Each published field has one change signal, emitted only when its value changes; stateChanged
// is emitted at every publish of the state (no deep comparison of thousands of markups).
//
// A QObject confined to the main thread. The PDF view and the thumbnail grid are held through
// QPointer and may disappear at any time; what needs them is skipped while they are gone.
// Nothing here throws or reports: unreadable annotations and missing pages are skipped.
class DocumentSession : public QObject {
    Q_OBJECT

public:
    // Configures the thumbnail store with the document and imports its annotations: markups and
    // page scales are read, their annotations rebuilt as managed ones, the history is empty and
    // the document clean. `url` is the file's path, absent for a document never saved.
    DocumentSession(PdfDocument document, std::optional<QString> url, QString displayName,
                    QObject* parent = nullptr);
    // What the document's annotations hold for its session, as prepareImport() read them.
    struct PreparedImport;
    // The heavy part of the import, which needs nothing but the document and so may run on any
    // thread: every page's annotations are read into markups and page scales, and those the
    // session makes anew are taken off their pages. Null when `stop` was set on the way (looked
    // at between pages); the document is then half changed and only good for dropping.
    static std::shared_ptr<PreparedImport> prepareImport(const PdfDocument& document,
                                                         const std::atomic<bool>* stop = nullptr);
    // The same, taking in an import prepared from this very document.
    DocumentSession(PdfDocument document, std::optional<QString> url, QString displayName,
                    std::shared_ptr<PreparedImport> import, QObject* parent = nullptr);
    ~DocumentSession() override;

    QUuid id() const { return m_id; }
    PdfDocument pdfDocument() const { return m_document; }

    // Published fields.
    QString displayName() const { return m_displayName; }
    void setDisplayName(const QString& name);
    std::optional<QString> url() const { return m_url; }
    void setUrl(const std::optional<QString>& url);
    bool isDirty() const { return m_isDirty; }
    void setDirty(bool dirty);
    const ostrel::DocumentMarkupState& state() const { return m_state; }
    QSet<QUuid> selection() const { return m_selection; }
    void setSelection(const QSet<QUuid>& selection);
    std::optional<QUuid> hoveredMarkupID() const { return m_hoveredMarkupID; }
    ostrel::PageLayoutMode pageLayout() const { return m_pageLayout; }
    void setPageLayout(ostrel::PageLayoutMode layout);
    int currentPageIndex() const { return m_currentPageIndex; }
    int zoomPercent() const { return m_zoomPercent; }
    QString cursorText() const { return m_cursorText; }
    void setCursorText(const QString& text);
    QString liveReadout() const { return m_liveReadout; }
    QString statusHint() const { return m_statusHint; }
    void setStatusHint(const QString& text) { publish(m_statusHint, text, &DocumentSession::statusHintChanged); }
    QString scaleLabel() const { return m_scaleLabel; }
    bool canGoBack() const { return m_canGoBack; }
    bool canGoForward() const { return m_canGoForward; }
    // A tool the session asks the workspace to select.
    std::optional<ostrel::EditorTool> toolRequest() const { return m_toolRequest; }
    void setToolRequest(const std::optional<ostrel::EditorTool>& tool);
    // Pending questions; a present value is to be asked now, cleared by whoever answers.
    std::optional<DepthPrompt> depthPrompt() const { return m_depthPrompt; }
    void setDepthPrompt(const std::optional<DepthPrompt>& prompt);
    std::optional<TextPrompt> textPrompt() const { return m_textPrompt; }
    void setTextPrompt(const std::optional<TextPrompt>& prompt);
    std::optional<CalibrationPrompt> calibrationPrompt() const { return m_calibrationPrompt; }
    void setCalibrationPrompt(const std::optional<CalibrationPrompt>& prompt);
    int commandTick() const { return m_commandTick; }
    int viewGeneration() const { return m_viewGeneration; }

    // The committed markups in drawing order, each replaced by its live preview copy while a
    // move, resize or rotate runs. What the canvas draws and the annotations show.
    QList<ostrel::Markup> displayMarkups() const;
    // The first displayed markup with that id.
    std::optional<ostrel::Markup> markup(const QUuid& id) const;
    // The committed markups whose id is selected, in drawing order.
    QList<ostrel::Markup> selectedMarkups() const;
    // The displayed markups of one page in drawing order, without walking the others.
    QList<ostrel::Markup> pageMarkups(int pageIndex) const { return m_pages.page(pageIndex); }
    // The last displayed markup of the page that the point touches (MarkupHitTesting::topmost
    // over displayMarkups(), through the page's hit index).
    std::optional<ostrel::Markup> topmostShown(int page, const ostrel::Vec2& point, double tolerance) const;

    // One undoable change, named `actionName` or the command's own name. A command that changes
    // nothing is still a step and marks the document dirty.
    void perform(const ostrel::MarkupCommand& command, const std::optional<QString>& actionName = std::nullopt);
    // Shows edited copies of existing markups at once, without a step (live property edits).
    // Unknown ids are skipped, yet their pages are invalidated and the document is marked dirty.
    void applyTransient(const QList<ostrel::Markup>& markups);
    // Records, as one step, how the markups differ from the copies taken before a transient edit:
    // one replace per changed markup, a group when several, nothing when none. Applies nothing
    // again and touches neither the dirty flag nor the annotations nor the thumbnails.
    void commitDiff(const QList<ostrel::Markup>& before, const QString& actionName);

    // This document's undo and redo. Both mark the document dirty (also when they return to the
    // saved state), re-sync the annotations and invalidate every thumbnail; undo drops vanished
    // markups from the selection, redo does not reselect. Nothing without a step.
    void undo();
    void redo();
    bool canUndo() const { return m_history.canUndo(); }
    bool canRedo() const { return m_history.canRedo(); }
    // The step names for the Edit menu ("Undo " + name, "Redo " + name).
    std::optional<QString> undoActionName() const { return m_history.undoName(); }
    std::optional<QString> redoActionName() const { return m_history.redoName(); }
    const ostrel::History& history() const { return m_history; }

    // Drops the thumbnails of those pages (an empty set: all of them) and reloads those of them
    // the grid shows; absent: clears the whole store and reloads the whole grid.
    void invalidateThumbnails(const std::optional<QSet<int>>& pages);

    // Brings the managed annotations in line with displayMarkups() and rebuilds the scale store.
    // Annotations whose markup and page scale did not change are left alone.
    void syncAnnotations();
    // Starts making the import's managed annotations, when they are still to be made: they cost
    // about as much as the first render of a page, so the import leaves them to the event loop,
    // after the window's first repaint, and to the first complete frame of a canvas attached by
    // then. They are made a few milliseconds at a time, each slice an event of its own, so the
    // window answers meanwhile; any sync or save makes the rest at once. Nothing otherwise.
    void finishImport();
    // Before a save (DocumentSessionSaving.cpp): ends any gesture and drops its previews, and
    // writes what changed since the last save: every key and the appearance of each markup whose
    // annotation changed or is new (all their appearances at once), and the scale store when the
    // scales changed. Unchanged annotations keep their objects. Absent when everything was written; else
    // why the appearances could not be made (the annotations still carry their whole records and
    // payloads, so the save may go ahead). The dirty flag is left to the one who saves.
    std::optional<QString> prepareForSave();

    // Object numbers of the managed annotations, of the scale store and of the adopted
    // annotations drawn from their markups: renderers skip them and draw drawnMarkups()
    // themselves. Changes at every sync while any page has a scale (the store is made anew).
    QSet<int> managedObjectNumbers() const { return m_managedNumbers; }
    // displayMarkups() less those a reader draws from their own appearance: adopted, unedited,
    // with a drawable appearance and no live preview. What renderers draw over the page.
    QList<ostrel::Markup> drawnMarkups() const;
    // drawnMarkups() of one page, in drawing order.
    QList<ostrel::Markup> drawnPageMarkups(int pageIndex) const;
    // Another program's annotation of each adopted markup not changed since the import. It stays
    // on its page exactly as the file had it (saves write it back unchanged) until the first
    // committed change of its markup, which replaces it with a managed annotation for good:
    // undoing that change leaves the managed one.
    QHash<QUuid, PdfAnnotation> adoptedAnnotations() const;
    // The managed annotation of each markup that has one.
    QHash<QUuid, std::shared_ptr<KestrinMarkupAnnotation>> annotationMap() const;
    std::optional<PdfAnnotation> scaleAnnotation() const { return m_scaleAnnotation; }

    // The canvas that shows this session, held weakly; null while there is none.
    PdfViewPort* pdfView() const;
    void attachPDFView(PdfViewPort* view);

    PageThumbnailStore& pageThumbnailStore() { return m_thumbnailStore; }
    // The grid of this tab's thumbnails, once the panel has shown it; null before and once it is
    // gone. The session owns the grid it is given and deletes it with itself.
    ThumbnailGrid* thumbnailGrid() const;
    void setThumbnailGrid(ThumbnailGrid* grid);

    // The zoom of the view, saved when the tab is left; absent until first saved.
    std::optional<double> savedScale() const { return m_savedScale; }
    void setSavedScale(const std::optional<double>& scale) { m_savedScale = scale; }
    bool savedAutoScales() const { return m_savedAutoScales; }
    void setSavedAutoScales(bool autoScales) { m_savedAutoScales = autoScales; }

    // View state and navigation (DocumentSessionNavigation.cpp). The session never drives its
    // view: it queues commands that the canvas takes and carries out on its next update (a new
    // commandTick says when), and the canvas reports back what it shows. Commands naming pages
    // that do not exist are queued all the same; the canvas ignores them.
    void request(const ostrel::ViewCommand& command);
    // The queued commands in order, leaving none (the canvas on its update).
    QList<ostrel::ViewCommand> takePendingCommands();
    // What the view shows, reported by the canvas after every update and change (deferred: many
    // reports within one turn of the event loop publish once, with the latest values) and by the
    // workspace when it leaves the tab (at once). Either way the zoom is saved for the tab.
    void noteViewState(double scale, bool autoScales, int pageIndex, bool deferPublish);
    // Publishes a view state: page, zoom percent (rounded, halves away from zero), the view
    // history, the scale label and the thumbnail grid's current page and scroll.
    void applyViewState(double scale, bool autoScales, int pageIndex);
    // The pointer position for the status bar: in the page's scale, or "X: —    Y: —" off the pages.
    void updateCursor(std::optional<int> pageIndex, std::optional<ostrel::Vec2> point);
    // Requests the current page plus `by`, kept within the document (also when that is no move).
    void stepPage(int by);
    // Turns the current page a quarter clockwise: marks the document dirty, no undo step.
    void rotatePageClockwise();
    // A click in the thumbnail grid: shows the page at once without scrolling the grid to it.
    void goToPageFromThumbnail(int pageIndex);
    void goBackView();
    void goForwardView();
    const ViewHistory& viewHistory() const { return m_viewHistory; }
    // Requests the markup's bounds grown by 24 points on its page; the selection is left alone.
    void reveal(const QUuid& markupID);
    std::vector<BookmarkItem> bookmarks() const;
    // The current page's scale label, or "No scale".
    void refreshScaleLabel();

    // Edit operations (DocumentSessionEditing.cpp). Each change is one undo step; an operation
    // with nothing to act on (no selection, a missing markup, a page outside the document)
    // records nothing, except clearScale, which always does.
    void deleteSelection();  // locked markups too
    void reorder(bool toFront);
    void toggleLock();  // locks all when any is unlocked, else unlocks all
    // Raises a text prompt for the first selected markup when it is a text box, callout or cumulus.
    void editSelectedText();
    // An empty answer becomes "Cumulus" or "Text"; a missing markup leaves the prompt pending.
    void commitTextPrompt(const TextPrompt& prompt, const QString& text);
    // Writes "Depth … · Volume …" into the markup's comments. False when nothing was recorded:
    // a missing markup or one without a measurement clears the prompt; a depth or volume that is
    // not a finite number above 0 leaves it for the sheet to ask again.
    bool applyDepth(const DepthPrompt& prompt, double depth);
    // One step for the pages within the document. False, nothing recorded, when none is, or the
    // scale's points per unit are not a finite number above 0 (such a scale cannot be stored and
    // would lose every page scale of the file at the next save).
    bool applyScale(const ostrel::PageScale& scale, const QList<int>& pages);
    void clearScale(int pageIndex, bool allPages);
    // The current page's scale with a new inch fraction (and 2 or 3 decimal places).
    void updatePrecision(int denominator);
    // The page region as shown, with the markups, onto the clipboard; sets the status hint.
    void copySnapshot(int pageIndex, const ostrel::Rect2& rect);
    // The image copySnapshot copies; null without such a page.
    QImage snapshotImage(int pageIndex, const ostrel::Rect2& rect) const;
    // The current page's media box in inches, "8.50 × 11.00 in"; "—" without a current page.
    QString pageSizeText() const;

    // Pointer gestures (DocumentSessionPointer.cpp, the commits in DocumentSessionDrawing.cpp).
    // The canvas turns each mouse event on a page into one of the four pointer operations, with
    // the page index, the point in that page's space and a context taken fresh for the event.
    // Each snaps the point, advances the gesture, updates the live readout and redraws.
    const Interaction& interaction() const { return m_interaction; }
    void pointerDown(int page, const ostrel::Vec2& point, int clickCount, const ostrel::ToolContext& context);
    void pointerDragged(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context);
    void pointerMoved(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context);
    void pointerUp(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context);
    // Drops the gesture; annotations moved live during a drag return to the committed markups.
    // The selection and the status hint stay.
    void cancelInteraction();
    // Ends a point list (double click, closing click, Return or Enter on the canvas).
    void finishPoly(const ostrel::ToolContext& context);
    // Escape on the canvas: a polyline, polygon, polylength or area list that already has the
    // points its kind needs ends as Return ends it, so no click is lost; any other gesture, and
    // a list with too few points, is cancelled.
    void escape(const ostrel::ToolContext& context);

    // What the canvas draws of a gesture in progress, on every redraw (DocumentSessionPreview.cpp):
    // the markup it would make (a new id at every call, remeasured with its page's scale; none
    // during move, resize and rotate, whose copies the annotations show) and its raw points.
    std::optional<ostrel::Markup> draftPreviewMarkup(const ostrel::ToolContext& context) const;
    struct DraftPoints {
        int page = 0;
        QList<ostrel::Vec2> points;
        bool closed = false;
        bool operator==(const DraftPoints&) const = default;
    };
    std::optional<DraftPoints> draftPoints() const;

signals:
    void displayNameChanged();
    void urlChanged();
    void isDirtyChanged();
    void stateChanged();
    void selectionChanged();
    void hoveredMarkupIDChanged();
    void pageLayoutChanged();
    void currentPageIndexChanged();
    void zoomPercentChanged();
    void cursorTextChanged();
    void liveReadoutChanged();
    void statusHintChanged();
    void scaleLabelChanged();
    void canGoBackChanged();
    void canGoForwardChanged();
    void toolRequestChanged();
    void depthPromptChanged();
    void textPromptChanged();
    void calibrationPromptChanged();
    void commandTickChanged();
    void viewGenerationChanged();
    // A step was recorded, undone or redone, or the history was emptied.
    void historyChanged();
    void managedObjectNumbersChanged();

private:
    // One managed annotation and what it was last written from, so a sync can skip it.
    struct Managed {
        std::shared_ptr<KestrinMarkupAnnotation> annotation;
        int pageIndex = 0; // the page it is on
        ostrel::Markup shown;
        std::optional<ostrel::PageScale> scale;
        quint64 created = 0; // order on its page: later ones stand after it
        // What the annotation holds of `shown` beyond what an in-place update writes.
        enum class Written {
            updated, // updated in place or moved since made: keys of earlier values may remain
            record,  // every key of its record, as made, but no appearance yet
            saved,   // every key and the appearance, as the last save left it: nothing to do
        };
        Written written = Written::record;
    };
    // An adopted annotation of the file, still standing for its markup.
    struct Adopted {
        PdfAnnotation annotation;
        int pageIndex = 0;
        ostrel::Markup imported; // the markup as the import made it
        bool drawable = false;   // a reader can draw it from its own appearance
    };
    Managed makeManaged(std::shared_ptr<KestrinMarkupAnnotation> annotation, const ostrel::Markup& m,
                        const std::optional<ostrel::PageScale>& scale);
    // Manages a markup that has no annotation yet: the one the import left for it when that holds
    // what a save writes, else a new one with `keys`. False when none could be made.
    bool manageNew(PdfPage& page, const ostrel::Markup& m, const std::optional<ostrel::PageScale>& scale,
                   const PdfKeyEdits& keys);

    template <class T>
    void publish(T& field, const T& value, void (DocumentSession::*changed)()) {
        if (field == value) {
            return;
        }
        field = value;
        emit(this->*changed)();
    }
    void publishState(ostrel::DocumentMarkupState state);

    void setHoveredMarkupID(const std::optional<QUuid>& id) { publish(m_hoveredMarkupID, id, &DocumentSession::hoveredMarkupIDChanged); }
    void setCurrentPageIndex(int index) { publish(m_currentPageIndex, index, &DocumentSession::currentPageIndexChanged); }
    void setZoomPercent(int percent) { publish(m_zoomPercent, percent, &DocumentSession::zoomPercentChanged); }
    void setLiveReadout(const QString& text) { publish(m_liveReadout, text, &DocumentSession::liveReadoutChanged); }
    void setScaleLabel(const QString& text) { publish(m_scaleLabel, text, &DocumentSession::scaleLabelChanged); }
    void setCanGoBack(bool can) { publish(m_canGoBack, can, &DocumentSession::canGoBackChanged); }
    void setCanGoForward(bool can) { publish(m_canGoForward, can, &DocumentSession::canGoForwardChanged); }
    void setCommandTick(int tick) { publish(m_commandTick, tick, &DocumentSession::commandTickChanged); }
    void setViewGeneration(int generation) { publish(m_viewGeneration, generation, &DocumentSession::viewGenerationChanged); }

    // Pointer gestures.
    ostrel::Vec2 snapped(const ostrel::Vec2& point, int page, const ostrel::ToolContext& context) const;
    void appendPolyPoint(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context);
    std::optional<ostrel::Vec2> nearestContentPoint(const ostrel::Vec2& point, int page, double tolerance) const;
    ostrel::Vec2 keptOnPage(const ostrel::Vec2& point, int page) const;
    std::optional<ostrel::Vec2> nearestMarkupPoint(const ostrel::Vec2& point, int page, double tolerance) const;
    std::optional<ostrel::Markup> topmostCommitted(int page, const ostrel::Vec2& point, double tolerance) const;
    void updateHover(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context);

    // Drawing commits.
    ostrel::MarkupDraft draft(int page, const ostrel::ToolContext& context) const;
    ostrel::MarkupDraft styledDraft(int page, const ostrel::ToolContext& context) const;
    // Records a new markup, selects it and asks for the pointer tool unless the tool is reused.
    // False when there is nothing to record.
    bool commit(const std::optional<ostrel::Markup>& markup, const QString& name, const ostrel::ToolContext& context);
    // The boxes a click places at a fixed size (text, note, stamp, callout and cumulus boxes)
    // moved onto the markup's page where they would reach past its edge.
    ostrel::Markup boxesKeptOnPage(ostrel::Markup markup) const;
    void commitRect(const ostrel::Vec2& from, const ostrel::Vec2& to, int page, const ostrel::ToolContext& context);
    void commitLine(const ostrel::Vec2& from, const ostrel::Vec2& to, int page, const ostrel::ToolContext& context);
    void placeCumulusBox(const Interaction::CumulusCallout& outline, int page, const ostrel::Vec2& point,
                         const ostrel::ToolContext& context);
    void placeSticky(const ostrel::Vec2& at, int page, const ostrel::ToolContext& context);
    void placeCount(const ostrel::Vec2& at, int page, const ostrel::ToolContext& context);
    void commitPen(const Interaction::Pen& stroke, const ostrel::ToolContext& context);
    void erase(const ostrel::Vec2& at, int page, const ostrel::ToolContext& context);
    QList<ostrel::Rect2> highlightQuads(int page, const ostrel::Rect2& rect) const;
    void raiseTextPrompt(const ostrel::Markup& markup, const QString& text);

    // Selection gestures and live readouts.
    void selectDown(int page, const ostrel::Vec2& point, const ostrel::ToolContext& context, bool allowMarquee);
    // The previews of a move, resize or rotate drag; false when the event is ignored.
    bool dragPreviews(int page, const ostrel::Vec2& point);
    void commitPreview(const QList<ostrel::Markup>& originals, const QString& name);
    void selectMarquee(const Interaction::Marquee& marquee, const ostrel::Vec2& point,
                       const ostrel::ToolContext& context);
    void selectLasso(int page, const QList<ostrel::Vec2>& points, const ostrel::ToolContext& context);
    // Writes the previews into their annotations as they are (no step, the dirty flag untouched).
    void showPreviewsLive();
    // The measurement of the gesture, published only when its text changes.
    void updateLiveReadout(const ostrel::ToolContext& context);
    QString areaReadout(const QList<ostrel::Vec2>& points, int page) const;
    // The open polyline's length; "" up to half a point.
    QString lengthReadout(const QList<ostrel::Vec2>& points, int page) const;

    // Whole seconds, as the payload and the PDF date keep them: a markup must read back from its
    // annotation (and from a saved file) as it is held.
    static QDateTime currentTime();

    // Keeps the per-page view in line with the state and the previews.
    void updatePages(const QSet<int>& pages);
    // The pages whose markups the command changes, asked before it is applied.
    QSet<int> pagesChangedBy(const ostrel::MarkupCommand& command) const;
    void setPreviewOverrides(QHash<QUuid, ostrel::Markup> previews);

    void applyImport(PreparedImport& import);
    // A markup annotation of the file that the import leaves where it is (DocumentSessionSaving.cpp):
    // the first sync takes it as the markup's own when it holds what a save writes for the markup,
    // so that a file saved before is not written anew; otherwise it goes and a new one is made.
    static bool mayStayOnImport(const PdfAnnotation& annotation, const ostrel::Markup& markup, int pageIndex);
    // Null when it is not taken; else `order` is its place among the annotations made.
    std::shared_ptr<KestrinMarkupAnnotation> takeImported(const ostrel::Markup& markup,
                                                          const std::optional<ostrel::PageScale>& scale,
                                                          const PdfKeyEdits& keys, quint64& order);
    // Takes off their pages those the first sync did not take.
    void dropImportedAnnotations();
    // The import's next few milliseconds of annotations; posts the next slice while any are left.
    void makeImportSlice();
    // Takes off their pages the adopted annotations whose markups were changed or deleted in
    // `committed`; true when any went.
    bool retireChangedAdopted(const QList<ostrel::Markup>& committed);
    // Which adopted annotations are drawn from their appearance and which are skipped and drawn
    // from their markups; true when that changed.
    bool refreshAdoptedLooks();
    bool event(QEvent* event) override;
    void syncScaleAnnotation();
    void afterHistoryStep();
    QSet<int> markupPages() const;
    void requestRedraw();

    const QUuid m_id;
    const PdfDocument m_document;
    QString m_displayName;
    std::optional<QString> m_url;
    bool m_isDirty = false;
    ostrel::DocumentMarkupState m_state;
    QSet<QUuid> m_selection;
    std::optional<QUuid> m_hoveredMarkupID;
    ostrel::PageLayoutMode m_pageLayout;
    int m_currentPageIndex = 0;
    int m_zoomPercent = 100;
    QString m_cursorText;
    QString m_liveReadout;
    QString m_statusHint;
    QString m_scaleLabel;
    bool m_canGoBack = false;
    bool m_canGoForward = false;
    std::optional<ostrel::EditorTool> m_toolRequest;
    std::optional<DepthPrompt> m_depthPrompt;
    std::optional<TextPrompt> m_textPrompt;
    std::optional<CalibrationPrompt> m_calibrationPrompt;
    int m_commandTick = 0;
    std::optional<double> m_savedScale;
    bool m_savedAutoScales = true;
    PdfViewPort* m_view = nullptr;
    QPointer<QObject> m_viewObject;
    int m_viewGeneration = 0;
    PageThumbnailStore m_thumbnailStore;
    ThumbnailGrid* m_grid = nullptr;
    QPointer<QObject> m_gridObject;
    ostrel::History m_history;
    QHash<QUuid, Managed> m_annotations;
    quint64 m_annotationsCreated = 0;
    struct Imported {
        int pageIndex = 0;
        PdfAnnotation annotation;
        quint64 order = 0; // as `created`: before every annotation made later, on its page
    };
    QHash<QUuid, Imported> m_importedAnnotations; // left on their pages by the import
    std::optional<PdfAnnotation> m_scaleAnnotation;
    // The scales the store was made from; absent while there is none.
    std::optional<QMap<int, ostrel::PageScale>> m_scaleStoreScales;
    QSet<int> m_managedNumbers;
    QHash<QUuid, Adopted> m_adopted;
    QSet<QUuid> m_ownLooks; // adopted markups drawn from their own appearance
    mutable std::optional<QList<ostrel::Markup>> m_drawnCache; // drawnMarkups() without previews
    // Live copies shown instead of committed markups while a move, resize or rotate runs.
    QHash<QUuid, ostrel::Markup> m_previewOverrides;
    // displayMarkups() by page, with the pages' hit indexes.
    ostrel::MarkupsByPage m_pages;
    bool m_previewsLeavePages = false; // a preview copy is shown on another page than its markup
    bool m_importSyncPending = false;
    bool m_importSlicing = false;   // slices are under way
    qsizetype m_importNext = 0;     // the first markup the slices have not come to
    Interaction m_interaction;

    // View state and navigation.
    struct ViewNote {
        double scale = 1;
        bool autoScales = false;
        int pageIndex = 0;
    };
    void publishHistoryFlags();
    QList<ostrel::ViewCommand> m_pendingCommands;
    ViewHistory m_viewHistory;
    bool m_viewAttachScheduled = false;
    bool m_viewNoteScheduled = false;
    std::optional<ViewNote> m_pendingViewNote;
    bool m_suppressThumbnailAutoScroll = false; // from a thumbnail click to the next report

    friend struct DocumentSessionProbe; // tests reach the preview copies through it
};

} // namespace kestrin
