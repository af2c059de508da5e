/*
 * Builds the sheet's widgets once and refills its list from the reference entries whenever the
 * filter text changes. The constructor makes the fields and calls rebuild(), which asks grouped()
 * for the matching sections and turns them into tree items. Both grouped() and rebuild() take the
 * keys text from shownKeys(), so the filter searches exactly what the row displays. Nothing is
 * cached between refills: the text in the filter field is the only state that decides the list.
 */
#include "workspace/KeyboardShortcutsView.h"

#include "session/ShortcutKeys.h"

#include <QFontDatabase>
#include <QHBoxLayout>
#include <QHeaderView>
#include <QLabel>
#include <QLineEdit>
#include <QPushButton>
#include <QTreeWidget>
#include <QVBoxLayout>

#include <algorithm>

namespace kestrin {

namespace {

// Secondary text: the palette's dimmed text colour, so it follows light and dark schemes.
QColor secondaryColor(const QPalette& palette) {
    return palette.color(QPalette::PlaceholderText);
}

// Sizes as the other views write them: one point of the layout is one logical pixel.
QFont fontOfSize(QFont font, int pixelSize, QFont::Weight weight = QFont::Normal) {
    font.setPixelSize(pixelSize);
    font.setWeight(weight);
    return font;
}

} // namespace

KeyboardShortcutsView::KeyboardShortcutsView(QWidget* parent) : QWidget(parent) {
    auto* layout = new QVBoxLayout(this);
    layout->setContentsMargins(20, 20, 20, 20);
    layout->setSpacing(12);

    auto* titleRow = new QHBoxLayout;
    auto* title = new QLabel(QStringLiteral("Keyboard Shortcuts"), this);
    title->setFont(fontOfSize(font(), 17, QFont::DemiBold));
    auto* done = new QPushButton(QStringLiteral("Done"), this);
    // Inside a dialog, Return pressed in the filter field clicks the default button, so it closes
    // the sheet as Done does.
    done->setDefault(true);
    connect(done, &QPushButton::clicked, this, &KeyboardShortcutsView::doneClicked);
    titleRow->addWidget(title);
    titleRow->addStretch(1);
    titleRow->addWidget(done);
    layout->addLayout(titleRow);

    const QFont calloutFont = fontOfSize(font(), 12);
    auto* note = new QLabel(QStringLiteral("Ostrel 21 defaults with the Ctrl and Alt keys of Linux desktops. "
                                           "Single-letter tool keys match Harwick’s documentation."),
                            this);
    note->setFont(calloutFont);
    note->setWordWrap(true);
    QPalette notePalette = note->palette();
    // A label draws its text in the WindowText role. Only that role is changed, in a copy of the
    // label's own palette, so its other colours stay as they were.
    notePalette.setColor(QPalette::WindowText, secondaryColor(notePalette));
    note->setPalette(notePalette);
    note->setSizePolicy(QSizePolicy::Preferred, QSizePolicy::Fixed);
    layout->addWidget(note);

    // A link to a page that does not exist is worse than none.
    if (const std::optional<QUrl> url = ShortcutKeys::documentationUrl()) {
        // The URL is percent-encoded first and HTML-escaped second, because it lands inside an
        // attribute of rich text: an ampersand between two query parameters must arrive there as
        // an entity.
        auto* link = new QLabel(QStringLiteral("<a href=\"%1\">Official Ostrel keyboard shortcuts</a>")
                                    .arg(url->toString(QUrl::FullyEncoded).toHtmlEscaped()),
                                this);
        link->setObjectName(QStringLiteral("documentationLink"));
        link->setFont(calloutFont);
        link->setTextFormat(Qt::RichText);
        link->setOpenExternalLinks(true);
        layout->addWidget(link);
    }

    filter_ = new QLineEdit(this);
    filter_->setAccessibleName(QStringLiteral("Search"));
    filter_->setPlaceholderText(QStringLiteral("Filter shortcuts"));
    connect(filter_, &QLineEdit::textChanged, this, &KeyboardShortcutsView::rebuild);
    layout->addWidget(filter_);

    list_ = new QTreeWidget(this);
    list_->setColumnCount(2);
    list_->setHeaderHidden(true);
    list_->setRootIsDecorated(false);
    list_->setItemsExpandable(false);
    list_->setSelectionMode(QAbstractItemView::NoSelection);
    // The list never takes the keyboard focus, so typing stays with the filter field.
    list_->setFocusPolicy(Qt::NoFocus);
    // A stretched last section would override its own resize mode. With that off, the keys column
    // is as wide as its contents and the name column takes the remaining width.
    list_->header()->setStretchLastSection(false);
    list_->header()->setSectionResizeMode(0, QHeaderView::Stretch);
    list_->header()->setSectionResizeMode(1, QHeaderView::ResizeToContents);
    layout->addWidget(list_, 1);

    // Needs both filter_ and list_, so it comes last. The textChanged connection above cannot fire
    // earlier, since nothing edits the field during construction.
    rebuild();
}

QString KeyboardShortcutsView::shownKeys(const ostrel::OstrelShortcuts::Entry& entry) {
    // The scheme's rows for commands this program does not have promise no key.
    const bool missing = (entry.category == u"View" && entry.name == u"Rulers") ||
                         (entry.category == u"File" && entry.name == u"Print");
    // The missing commands are matched by exact category and name, so renaming either in the
    // reference table would bring their keys back.
    return missing ? notAvailable() : ShortcutKeys::displayKeys(entry.keys);
}

QString KeyboardShortcutsView::notAvailable() {
    return QStringLiteral("not available in this build");
}

QList<KeyboardShortcutsView::Section> KeyboardShortcutsView::grouped(const QString& query) {
    const QString needle = query.toLower();
    QList<Section> sections;
    for (const ostrel::OstrelShortcuts::Entry& entry : ostrel::OstrelShortcuts::referenceEntries()) {
        // One match is enough. The query "VIEW" becomes "view" and keeps the whole View category,
        // while "not available" finds the rows without a command through their keys text.
        const bool kept = needle.isEmpty() || entry.name.toLower().contains(needle) ||
                          shownKeys(entry).toLower().contains(needle) ||
                          entry.category.toLower().contains(needle);
        if (!kept) {
            continue;
        }
        auto section = std::find_if(sections.begin(), sections.end(),
                                    [&](const Section& s) { return s.category == entry.category; });
        if (section == sections.end()) {
            sections.append(Section{entry.category, {}});
            // Appending may move the list's storage and leaves the iterator from find_if invalid,
            // so it is taken again from the new end.
            section = sections.end() - 1;
        }
        section->entries.append(entry);
    }
    // Categories are compared by character code, not by the user's locale, so capitals sort before
    // small letters. Each category has one section, and the sort leaves the rows inside it
    // untouched.
    std::stable_sort(sections.begin(), sections.end(),
                     [](const Section& a, const Section& b) { return a.category < b.category; });
    return sections;
}

void KeyboardShortcutsView::rebuild() {
    list_->clear();
    const QFont keysFont = fontOfSize(QFontDatabase::systemFont(QFontDatabase::FixedFont), 13);
    const QBrush keysBrush(secondaryColor(palette()));
    QFont headerFont = list_->font();
    headerFont.setBold(true);
    for (const Section& section : grouped(filter_->text())) {
        auto* header = new QTreeWidgetItem(list_, {section.category});
        header->setFont(0, headerFont);
        header->setFlags(Qt::ItemIsEnabled);
        // Spanning works only for an item that is already in a tree, which is why the header is
        // created with list_ as its parent.
        header->setFirstColumnSpanned(true);
        for (const ostrel::OstrelShortcuts::Entry& entry : section.entries) {
            const QString keys = shownKeys(entry);
            auto* row = new QTreeWidgetItem(header, {entry.name, keys});
            row->setFlags(Qt::ItemIsEnabled);
            // The fixed-width font is for key combinations; the sentence that replaces them keeps
            // the list's ordinary font.
            if (keys != notAvailable()) {
                row->setFont(1, keysFont);
            }
            row->setForeground(1, keysBrush);
            row->setTextAlignment(1, Qt::AlignRight | Qt::AlignVCenter);
        }
    }
    // New items start collapsed and the user cannot expand them here, so without this call only
    // the section headers would show after a refill.
    list_->expandAll();
}

} // namespace kestrin
