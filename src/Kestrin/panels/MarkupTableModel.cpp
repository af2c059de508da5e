/*
 * Serves a list of markups to a table view, one row each, with text worked out from the markup
 * when the view asks for it. setRows chooses between updating in place and a full reset by
 * comparing ids, so that edits to markups don't disturb the view's selection. rowOf answers
 * lookups from an index built on first use after a reset. Dates go through a format put together
 * from the locale's own patterns.
 */
#include "panels/MarkupTableModel.h"

#include "support/NumberFormat.h"
#include "tools/EditorTool.h"
#include "widgets/SymbolIcons.h"
#include "widgets/SystemColors.h"

#include <QGuiApplication>
#include <QLocale>
#include <QPixmap>
#include <QRegularExpression>

namespace kestrin {

namespace {

// The locale's long date without the weekday and with the abbreviated month ("MMM d, yyyy"),
// which is what a medium date is: Qt offers only short and long.
QString mediumDateFormat(const QLocale& locale) {
    // For example, "dddd, MMMM d, yyyy" becomes "MMM d, yyyy".
    QString format = locale.dateFormat(QLocale::LongFormat);
    // Drop a weekday and the separator after it, or before it when it comes last.
    const qsizetype weekday = format.indexOf(QLatin1String("dddd"));
    if (weekday >= 0) {
        qsizetype end = weekday + 4;
        // Stops at a letter, which begins the next field, or at a quote, which begins literal
        // text: "dddd, d 'de' MMMM" loses only "dddd, ".
        while (end < format.size() && !format.at(end).isLetter() && format.at(end) != QLatin1Char('\'')) {
            ++end;
        }
        qsizetype start = weekday;
        // With the weekday last there is no separator after it, so the one before goes instead: "d
        // MMMM yyyy, dddd" leaves "d MMMM yyyy".
        if (end == format.size()) {
            while (start > 0 && !format.at(start - 1).isLetter() && format.at(start - 1) != QLatin1Char('\'')) {
                --start;
            }
        }
        format.remove(start, end - start);
    }
    format.replace(QLatin1String("MMMM"), QLatin1String("MMM"));
    return format.trimmed();
}

// The locale's way of joining a date and a time ("{date}, {time}" or "{date} {time}"), taken
// from its own short date-and-time format.
QString dateTimeFormat(const QLocale& locale) {
    const QString date = mediumDateFormat(locale);
    const QString time = locale.timeFormat(QLocale::ShortFormat);
    // A short time has no seconds, though some locales' short formats carry them (C: "HH:mm:ss").
    QString shortTime = time;
    // Takes the separator along with the seconds, so "HH:mm:ss" becomes "HH:mm". The unshortened
    // time is kept for the search below, because the joined format contains it in that form.
    shortTime.remove(QRegularExpression(QStringLiteral("[:.]s{1,2}")));
    QString joined = locale.dateTimeFormat(QLocale::ShortFormat);
    const QString shortDate = locale.dateFormat(QLocale::ShortFormat);
    const qsizetype d = joined.indexOf(shortDate);
    const qsizetype t = joined.indexOf(time);
    // Falls back to a single space when either part can't be found, or when the time comes before
    // the date.
    if (d < 0 || t < 0 || t < d + shortDate.size()) {
        return date + QLatin1Char(' ') + shortTime;
    }
    // Takes just what stands between the two parts. In "M/d/yy, h:mm AP" the date ends at 6 and
    // the time starts at 8, so ", " is reused between the medium date and the short time.
    return date + joined.mid(d + shortDate.size(), t - d - shortDate.size()) + shortTime;
}

QString cellText(const ostrel::Markup& m, int column) {
    switch (column) {
    case MarkupTableModel::type:
        return ostrel::displayName(m.kind);
    case MarkupTableModel::page:
        // Page index 0 shows as 1; widening before the addition keeps it from wrapping in a
        // narrower type.
        return ostrel::formatFixed(double(qint64(m.pageIndex) + 1), 0);
    case MarkupTableModel::author:
        return m.author;
    case MarkupTableModel::date:
        return MarkupTableModel::dateText(m.createdAt);
    case MarkupTableModel::subject:
        return m.subject;
    case MarkupTableModel::comments:
        return m.comments;
    case MarkupTableModel::status:
        return ostrel::label(m.status);
    case MarkupTableModel::measurement:
        return m.measurement ? m.measurement->display : QString();
    default:
        return {};
    }
}

} // namespace

// Indexed by column number, so the order must agree with the column values cellText switches on.
const std::array<QString, MarkupTableModel::columnCount_>& MarkupTableModel::titles() {
    static const std::array<QString, columnCount_> list = {
        QStringLiteral("Type"),     QStringLiteral("Page"),   QStringLiteral("Author"),
        QStringLiteral("Date"),     QStringLiteral("Subject"), QStringLiteral("Comments"),
        QStringLiteral("Status"),   QStringLiteral("Measurement")};
    return list;
}

const std::array<MarkupTableModel::ColumnWidths, MarkupTableModel::columnCount_>& MarkupTableModel::widths() {
    static const std::array<ColumnWidths, columnCount_> list = {
        ColumnWidths{88, 108}, {44, 48}, {70, 90}, {120, 140}, {70, 90}, {80, 120}, {70, 84}, {80, 100}};
    return list;
}

// An invalid date gives an empty cell; others are converted to local time before formatting.
QString MarkupTableModel::dateText(const QDateTime& date) {
    if (!date.isValid()) {
        return {};
    }
    // Built once: the locale does not change while the program runs.
    static const QString format = dateTimeFormat(QLocale());
    return QLocale().toString(date.toLocalTime(), format);
}

MarkupTableModel::MarkupTableModel(QObject* parent) : QAbstractTableModel(parent) {}

// True when the model was reset, false when the same ids came in the same order and only their
// contents were replaced. Going from A, B to B, A counts as a reset. In the in-place case the id
// index stays correct, since no id has moved.
bool MarkupTableModel::setRows(QList<ostrel::Markup> rows) {
    const bool sameIds = rows.size() == m_rows.size() &&
                         std::equal(rows.cbegin(), rows.cend(), m_rows.cbegin(),
                                    [](const ostrel::Markup& a, const ostrel::Markup& b) { return a.id == b.id; });
    if (sameIds) {
        m_rows = std::move(rows);
        // An empty table has no cells to name as the changed range.
        if (!m_rows.isEmpty()) {
            emit dataChanged(index(0, 0), index(int(m_rows.size()) - 1, columnCount_ - 1));
        }
        return false;
    }
    beginResetModel();
    m_rows = std::move(rows);
    // Emptied before endResetModel, because views and other listeners may call rowOf from that
    // signal and must not get old row numbers.
    m_rowOfId.clear();
    m_rowOfIdValid = false;
    endResetModel();
    return true;
}

// The first call after a reset walks all rows, later ones are a hash lookup. An unknown id gives
// -1; should an id occur twice, the later row wins.
int MarkupTableModel::rowOf(const QUuid& id) const {
    if (!m_rowOfIdValid) {
        m_rowOfId.clear();
        m_rowOfId.reserve(m_rows.size());
        for (int r = 0; r < int(m_rows.size()); ++r) {
            m_rowOfId.insert(m_rows[r].id, r);
        }
        m_rowOfIdValid = true;
    }
    return m_rowOfId.value(id, -1);
}

// A valid parent is a cell, and cells in a table have no children; Qt expects 0 there.
int MarkupTableModel::rowCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : int(m_rows.size());
}

int MarkupTableModel::columnCount(const QModelIndex& parent) const {
    return parent.isValid() ? 0 : columnCount_;
}

QVariant MarkupTableModel::data(const QModelIndex& index, int role) const {
    if (!index.isValid() || index.row() >= m_rows.size()) {
        return {};
    }
    const ostrel::Markup& m = m_rows[index.row()];
    switch (role) {
    case Qt::DisplayRole:
        return cellText(m, index.column());
    case Qt::DecorationRole:
        if (index.column() == type) {
            // Made on request with the current label colour and pixel ratio, so a repaint picks up
            // a change in either.
            return SymbolIcons::pixmap(ostrel::symbolName(m.kind), iconSize, systemColor(SystemColor::label),
                                       qGuiApp->devicePixelRatio());
        }
        return {};
    case Qt::TextAlignmentRole:
        return QVariant::fromValue(Qt::AlignLeading | Qt::AlignVCenter);
    default:
        return {};
    }
}

// Row headers, other roles and sections out of range are left to the base class.
QVariant MarkupTableModel::headerData(int section, Qt::Orientation orientation, int role) const {
    if (orientation == Qt::Horizontal && role == Qt::DisplayRole && section >= 0 && section < columnCount_) {
        return titles()[std::size_t(section)];
    }
    return QAbstractTableModel::headerData(section, orientation, role);
}

} // namespace kestrin
