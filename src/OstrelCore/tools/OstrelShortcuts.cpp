/*
 * Holds the shortcut scheme in three separate forms: rows of display text for the reference list,
 * a switch that gives a tool's label, and three key tables that turn a typed character into a
 * tool. The forms share no data, so a changed key has to be edited in the row, in the label and in
 * the table. tool() picks one table by the modifiers and searches it with find(), while
 * referenceEntries() joins the seven row builders once and keeps the result. That list and the
 * tables are constant after they are set up.
 */
#include "tools/OstrelShortcuts.h"

namespace ostrel::OstrelShortcuts {

namespace {

// 20 rows.
QList<Entry> markupEntries() {
    // Each row fills Entry in member order: category, name, keys, tool. The first seventeen rows
    // are in alphabetical order of name; Dimension, Snapshot and Tidefill follow as a second run.
    // The key signs stand in QStringLiteral, which makes UTF-16 text at compile time, so the
    // compiler must read the source as UTF-8.
    return {
        {QStringLiteral("Markup"), QStringLiteral("Arrow"), QStringLiteral("A"), EditorTool::arrow},
        {QStringLiteral("Markup"), QStringLiteral("Callout"), QStringLiteral("Q"), EditorTool::callout},
        {QStringLiteral("Markup"), QStringLiteral("Cloud"), QStringLiteral("C"), EditorTool::cloud},
        {QStringLiteral("Markup"), QStringLiteral("Cumulus"), QStringLiteral("K"), EditorTool::cumulus},
        {QStringLiteral("Markup"), QStringLiteral("Ellipse"), QStringLiteral("E"), EditorTool::ellipse},
        {QStringLiteral("Markup"), QStringLiteral("Eraser"), QStringLiteral("⇧E"), EditorTool::eraser},
        {QStringLiteral("Markup"), QStringLiteral("Highlight"), QStringLiteral("H"), EditorTool::highlight},
        {QStringLiteral("Markup"), QStringLiteral("Image"), QStringLiteral("I"), EditorTool::image},
        {QStringLiteral("Markup"), QStringLiteral("Line"), QStringLiteral("L"), EditorTool::line},
        {QStringLiteral("Markup"), QStringLiteral("Note"), QStringLiteral("N"), EditorTool::note},
        {QStringLiteral("Markup"), QStringLiteral("Pen"), QStringLiteral("P"), EditorTool::pen},
        {QStringLiteral("Markup"), QStringLiteral("Polygon"), QStringLiteral("⇧P"), EditorTool::polygon},
        {QStringLiteral("Markup"), QStringLiteral("Polyline"), QStringLiteral("⇧N"), EditorTool::polyline},
        {QStringLiteral("Markup"), QStringLiteral("Rectangle"), QStringLiteral("R"), EditorTool::rectangle},
        {QStringLiteral("Markup"), QStringLiteral("Stamp"), QStringLiteral("S"), EditorTool::stamp},
        {QStringLiteral("Markup"), QStringLiteral("Text Box"), QStringLiteral("T"), EditorTool::textBox},
        {QStringLiteral("Markup"), QStringLiteral("Typewriter"), QStringLiteral("W"), EditorTool::typewriter},
        {QStringLiteral("Markup"), QStringLiteral("Dimension"), QStringLiteral("⇧L"), EditorTool::dimension},
        {QStringLiteral("Markup"), QStringLiteral("Snapshot"), QStringLiteral("G"), EditorTool::snapshot},
        {QStringLiteral("Markup"), QStringLiteral("Tidefill"), QStringLiteral("J"), EditorTool::tidefill},
    };
}

// 9 rows.
QList<Entry> measureEntries() {
    // The first row gives two ways to one tool: a bare M, found in the plain table, and ⇧⌥L, found
    // in withShiftAndOption. The nine tools listed here are the same nine that withShiftAndOption
    // holds.
    return {
        {QStringLiteral("Measure"), QStringLiteral("Measure / Length"), QStringLiteral("M / ⇧⌥L"), EditorTool::length},
        {QStringLiteral("Measure"), QStringLiteral("Area"), QStringLiteral("⇧⌥A"), EditorTool::area},
        {QStringLiteral("Measure"), QStringLiteral("Count"), QStringLiteral("⇧⌥C"), EditorTool::count},
        {QStringLiteral("Measure"), QStringLiteral("Diameter"), QStringLiteral("⇧⌥D"), EditorTool::diameter},
        {QStringLiteral("Measure"), QStringLiteral("Radius"), QStringLiteral("⇧⌥U"), EditorTool::radius},
        {QStringLiteral("Measure"), QStringLiteral("Angle"), QStringLiteral("⇧⌥G"), EditorTool::angle},
        {QStringLiteral("Measure"), QStringLiteral("Perimeter"), QStringLiteral("⇧⌥P"), EditorTool::perimeter},
        {QStringLiteral("Measure"), QStringLiteral("Polylength"), QStringLiteral("⇧⌥Q"), EditorTool::polylength},
        {QStringLiteral("Measure"), QStringLiteral("Volume"), QStringLiteral("⇧⌥V"), EditorTool::volume},
    };
}

// 7 rows.
QList<Entry> selectionEntries() {
    // The five rows with a tool have matching key entries: V and Z in plain, and ⇧V, ⇧O and ⇧T in
    // withShift. The two zoom commands have none, so tool() gives nothing for "+".
    return {
        {QStringLiteral("Selection"), QStringLiteral("Select / Pointer"), QStringLiteral("V"), EditorTool::pointer},
        {QStringLiteral("Selection"), QStringLiteral("Pan"), QStringLiteral("⇧V"), EditorTool::hand},
        {QStringLiteral("Selection"), QStringLiteral("Lasso"), QStringLiteral("⇧O"), EditorTool::lasso},
        {QStringLiteral("Selection"), QStringLiteral("Select Text"), QStringLiteral("⇧T"), EditorTool::selectText},
        {QStringLiteral("Selection"), QStringLiteral("Zoom Tool"), QStringLiteral("Z"), EditorTool::zoom},
        {QStringLiteral("Selection"), QStringLiteral("Zoom In"), QStringLiteral("+"), std::nullopt},
        {QStringLiteral("Selection"), QStringLiteral("Zoom Out"), QStringLiteral("−"), std::nullopt},
    };
}

// 12 rows.
QList<Entry> viewEntries() {
    // The ⌘ combinations could not be looked up through tool(), which is told only about Shift and
    // Option.
    return {
        {QStringLiteral("View"), QStringLiteral("Actual Size"), QStringLiteral("⌘8"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Fit Page"), QStringLiteral("⌘9"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Fit Width"), QStringLiteral("⌘0"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Next Page"), QStringLiteral("⌘→"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Previous Page"), QStringLiteral("⌘←"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Single Page"), QStringLiteral("⌘4"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Continuous"), QStringLiteral("⌘5"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Side by Side"), QStringLiteral("⌘6"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Split Vertical"), QStringLiteral("⌘2"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Split Horizontal"), QStringLiteral("⌘H"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Rulers"), QStringLiteral("⌘R"), std::nullopt},
        {QStringLiteral("View"), QStringLiteral("Show Grid"), QStringLiteral("⇧F9"), std::nullopt},
    };
}

// 9 rows.
QList<Entry> windowEntries() {
    // Some of these panels also have keys in the side panel table, and those differ: Thumbnails is
    // ⌥T here and ⌘⌥1 there. The two are written separately, so a change in one does not reach the
    // other.
    return {
        {QStringLiteral("Window"), QStringLiteral("Properties"), QStringLiteral("⌥P"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Markups"), QStringLiteral("⌥L"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Thumbnails"), QStringLiteral("⌥T"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Gearbin"), QStringLiteral("⌥X"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Bookmarks"), QStringLiteral("⌥B"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Search"), QStringLiteral("⌥1"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Measurements"), QStringLiteral("⌥U"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Hide Panel"), QStringLiteral("⇧F4"), std::nullopt},
        {QStringLiteral("Window"), QStringLiteral("Preferences"), QStringLiteral("⌘K"), std::nullopt},
    };
}

// 7 rows.
QList<Entry> editEntries() {
    // Delete is spelled out as a word for both name and keys, which makes its id
    // "Edit|Delete|Delete".
    return {
        {QStringLiteral("Edit"), QStringLiteral("Undo"), QStringLiteral("⌘Z"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Redo"), QStringLiteral("⌘Y"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Cut"), QStringLiteral("⌘X"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Copy"), QStringLiteral("⌘C"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Paste"), QStringLiteral("⌘V"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Select All"), QStringLiteral("⌘A"), std::nullopt},
        {QStringLiteral("Edit"), QStringLiteral("Delete"), QStringLiteral("Delete"), std::nullopt},
    };
}

// 6 rows.
QList<Entry> fileEntries() {
    // These rows end the joined list, at indexes 64 to 69, after the 64 rows of the other six
    // builders.
    return {
        {QStringLiteral("File"), QStringLiteral("New / Create PDF"), QStringLiteral("⌘N"), std::nullopt},
        {QStringLiteral("File"), QStringLiteral("Open"), QStringLiteral("⌘O"), std::nullopt},
        {QStringLiteral("File"), QStringLiteral("Save"), QStringLiteral("⌘S"), std::nullopt},
        {QStringLiteral("File"), QStringLiteral("Save As"), QStringLiteral("⇧⌘S"), std::nullopt},
        {QStringLiteral("File"), QStringLiteral("Print"), QStringLiteral("⌘P"), std::nullopt},
        {QStringLiteral("File"), QStringLiteral("Close"), QStringLiteral("⌘W"), std::nullopt},
    };
}
// One key of a lookup table. The key must be a small letter, because tool() lower-cases the text
// before it compares; a capital here would never match.
struct KeyedTool {
    char16_t key;
    EditorTool tool;
};

// Keys for Shift and Option held together, all of them measuring tools. A letter may return in
// another table with another meaning: P is perimeter here, polygon in withShift and pen in plain.
const KeyedTool withShiftAndOption[] = {
    {u'a', EditorTool::area},     {u'c', EditorTool::count},      {u'd', EditorTool::diameter},
    {u'g', EditorTool::angle},    {u'l', EditorTool::length},     {u'p', EditorTool::perimeter},
    {u'q', EditorTool::polylength}, {u'u', EditorTool::radius},   {u'v', EditorTool::volume},
};

// Keys for Shift without Option. Z is here as well as in plain, so zoom is picked with or without
// Shift, though its label shows only "Z".
const KeyedTool withShift[] = {
    {u'v', EditorTool::hand},    {u'z', EditorTool::zoom},    {u't', EditorTool::selectText},
    {u'o', EditorTool::lasso},   {u'p', EditorTool::polygon}, {u'n', EditorTool::polyline},
    {u'e', EditorTool::eraser},  {u'l', EditorTool::dimension},
};

// Keys without Shift. M and the L of withShiftAndOption both pick the length tool. Letters are
// unique within each of the three tables, which matters because find() stops at the first match.
const KeyedTool plain[] = {
    {u'v', EditorTool::pointer},  {u'h', EditorTool::highlight}, {u'a', EditorTool::arrow},
    {u'l', EditorTool::line},     {u'n', EditorTool::note},      {u'p', EditorTool::pen},
    {u'q', EditorTool::callout},  {u'c', EditorTool::cloud},     {u'k', EditorTool::cumulus},
    {u'r', EditorTool::rectangle}, {u'e', EditorTool::ellipse},  {u't', EditorTool::textBox},
    {u'w', EditorTool::typewriter}, {u's', EditorTool::stamp},   {u'i', EditorTool::image},
    {u'g', EditorTool::snapshot}, {u'j', EditorTool::tidefill},  {u'z', EditorTool::zoom},
    {u'm', EditorTool::length},
};

// Searches one table from the front. Taking the array by reference lets the compiler deduce N, so
// tables of different lengths need no separate count or end marker.
template <std::size_t N>
std::optional<EditorTool> find(const KeyedTool (&table)[N], char16_t key) {
    for (const KeyedTool& entry : table) {
        if (entry.key == key) {
            return entry.tool;
        }
    }
    // An unlisted key ends the search here; no other table is tried.
    return std::nullopt;
}

} // namespace

// Joins the three texts as shown, e.g. "Markup|Arrow|A". The id therefore changes when a row is
// reworded or given another key. No row text contains the bar itself, which keeps the parts
// distinct.
QString Entry::id() const {
    return category + QLatin1Char('|') + name + QLatin1Char('|') + keys;
}

// The list is built on the first call and the same object is returned from then on, so the
// reference stays valid between calls.
const QList<Entry>& referenceEntries() {
    static const QList<Entry> entries = [] {
        QList<Entry> all;
        // The order inside the braces is the order of the categories in the result. The row counts
        // add up as 20 + 9 + 7 + 12 + 9 + 7 + 6 = 70.
        for (const QList<Entry>& part : {markupEntries(), measureEntries(), selectionEntries(), viewEntries(),
                                         windowEntries(), editEntries(), fileEntries()}) {
            all.append(part);
        }
        return all;
    }();
    return entries;
}

// Written out case by case instead of being searched from the key tables, since some tools have
// two keys there and only one is to be shown.
std::optional<QString> label(EditorTool tool) {
    switch (tool) {
    case EditorTool::pointer:
    // Both tools show V, but the key itself picks only pointer; select is in none of the key
    // tables.
    case EditorTool::select:
        return QStringLiteral("V");
    case EditorTool::hand:
        return QStringLiteral("⇧V");
    case EditorTool::zoom:
        return QStringLiteral("Z");
    case EditorTool::selectText:
        return QStringLiteral("⇧T");
    case EditorTool::lasso:
        return QStringLiteral("⇧O");
    case EditorTool::pen:
        return QStringLiteral("P");
    case EditorTool::eraser:
        return QStringLiteral("⇧E");
    case EditorTool::highlight:
        return QStringLiteral("H");
    case EditorTool::typewriter:
        return QStringLiteral("W");
    case EditorTool::polyline:
        return QStringLiteral("⇧N");
    case EditorTool::stamp:
        return QStringLiteral("S");
    case EditorTool::note:
        return QStringLiteral("N");
    case EditorTool::textBox:
        return QStringLiteral("T");
    case EditorTool::callout:
        return QStringLiteral("Q");
    case EditorTool::cloud:
        return QStringLiteral("C");
    case EditorTool::cumulus:
        return QStringLiteral("K");
    case EditorTool::rectangle:
        return QStringLiteral("R");
    case EditorTool::ellipse:
        return QStringLiteral("E");
    case EditorTool::line:
        return QStringLiteral("L");
    case EditorTool::arrow:
        return QStringLiteral("A");
    case EditorTool::dimension:
        return QStringLiteral("⇧L");
    case EditorTool::polygon:
        return QStringLiteral("⇧P");
    case EditorTool::snapshot:
        return QStringLiteral("G");
    case EditorTool::image:
        return QStringLiteral("I");
    // Shows the Shift and Option form only; the bare M that also picks this tool appears just in
    // the reference row.
    case EditorTool::length:
        return QStringLiteral("⇧⌥L");
    case EditorTool::polylength:
        return QStringLiteral("⇧⌥Q");
    case EditorTool::perimeter:
        return QStringLiteral("⇧⌥P");
    case EditorTool::area:
        return QStringLiteral("⇧⌥A");
    case EditorTool::volume:
        return QStringLiteral("⇧⌥V");
    case EditorTool::diameter:
        return QStringLiteral("⇧⌥D");
    case EditorTool::radius:
        return QStringLiteral("⇧⌥U");
    case EditorTool::angle:
        return QStringLiteral("⇧⌥G");
    case EditorTool::count:
        return QStringLiteral("⇧⌥C");
    case EditorTool::tidefill:
        return QStringLiteral("J");
    // These three have neither a reference row nor an entry in the key tables, so the answer is
    // left to shortcut().
    case EditorTool::zoomRectangle:
    case EditorTool::calibrate:
    case EditorTool::cutout:
        return shortcut(tool);
    }
    // Reached only by a value that no case above lists. The switch has no default, so compilers
    // that check enum switches can point out a newly added tool.
    return std::nullopt;
}

// The modifiers choose the table and the letter chooses the row. For example, "P" is lowered to
// "p" and gives pen without modifiers, polygon with Shift, and perimeter with Shift and Option.
std::optional<EditorTool> tool(QStringView characters, bool shift, bool option) {
    // Shift and Caps Lock deliver capitals while the tables hold small letters. Shift is judged by
    // the flag alone, so a "P" typed with Caps Lock still picks the pen.
    const QString lowered = characters.toString().toLower();
    // The size counts UTF-16 units: empty text has 0 and a character outside the basic plane has
    // 2, so both are turned away. This also guarantees that front() below has something to read.
    if (lowered.size() != 1) {
        return std::nullopt;
    }
    const char16_t key = lowered.front().unicode();
    // The pair must be tested before Shift alone, or ⇧⌥P would find polygon instead of perimeter.
    // There is no fallback to a simpler table: ⇧⌥R gives nothing, although a bare R is the
    // rectangle.
    if (shift && option) {
        return find(withShiftAndOption, key);
    }
    if (shift) {
        return find(withShift, key);
    }
    return find(plain, key);
}

} // namespace ostrel::OstrelShortcuts
