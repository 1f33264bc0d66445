#include "TTerminalView.h"

#include <QGlyphRun>
#include <QGuiApplication>
#include <QKeyEvent>
#include <QPainter>

#include <algorithm>
#include <cmath>

#include "TTerminalAccessible.h"

namespace {

// Repaints after changes come at most this often: a display's pace (60 frames a second), so that
// painting, here and in the display server, is a small share of the time while the module floods.
constexpr qint64 kRepaintMs = 16;

uint16_t VirtualKey(const QKeyEvent& Event)
{
    const int key = Event.key();
    if ((key >= Qt::Key_A && key <= Qt::Key_Z) || (key >= Qt::Key_0 && key <= Qt::Key_9)) return uint16_t(key);
    if (key >= Qt::Key_F1 && key <= Qt::Key_F24) return uint16_t(112 + (key - Qt::Key_F1));
    switch (key) {
    case Qt::Key_Backspace: return 8;
    case Qt::Key_Tab:
    case Qt::Key_Backtab: return 9;
    case Qt::Key_Return:
    case Qt::Key_Enter: return 13;
    case Qt::Key_Shift: return 16;
    case Qt::Key_Control: return 17;
    case Qt::Key_Alt: return 18;
    case Qt::Key_Pause: return 19;
    case Qt::Key_CapsLock: return 20;
    case Qt::Key_Escape: return 27;
    case Qt::Key_Space: return 32;
    case Qt::Key_PageUp: return 33;
    case Qt::Key_PageDown: return 34;
    case Qt::Key_End: return 35;
    case Qt::Key_Home: return 36;
    case Qt::Key_Left: return 37;
    case Qt::Key_Up: return 38;
    case Qt::Key_Right: return 39;
    case Qt::Key_Down: return 40;
    case Qt::Key_Insert: return 45;
    case Qt::Key_Delete: return 46;
    default: return uint16_t(Event.nativeVirtualKey() & 0xFFFF);
    }
}

TShiftState ShiftState(const QKeyEvent& Event)
{
    TShiftState shift = 0;
    const Qt::KeyboardModifiers modifiers = Event.modifiers();
    if (modifiers & Qt::ShiftModifier) shift |= ssShift;
    if (modifiers & Qt::AltModifier) shift |= ssAlt;
    if (modifiers & Qt::ControlModifier) shift |= ssCtrl;
    const Qt::MouseButtons buttons = QGuiApplication::mouseButtons();
    if (buttons & Qt::LeftButton) shift |= ssLeft;
    if (buttons & Qt::RightButton) shift |= ssRight;
    if (buttons & Qt::MiddleButton) shift |= ssMiddle;
    return shift;
}

} // namespace

TTerminalView::TTerminalView(QWidget* Parent) : QFrame(Parent)
{
    setFrameShape(QFrame::StyledPanel);
    setFocusPolicy(Qt::StrongFocus);
    setAttribute(Qt::WA_OpaquePaintEvent);
    MeasureFont();
    repaint_.setSingleShot(true);
    connect(&repaint_, &QTimer::timeout, this, [this] { update(); });
}

void TTerminalView::StoreChanged()
{
    TTerminalAccessible::StoreChanged(this);
    if (repaint_.isActive()) return;
    const qint64 since = sincePaint_.isValid() ? sincePaint_.elapsed() : kRepaintMs;
    if (since >= kRepaintMs)
        update();
    else
        repaint_.start(int(kRepaintMs - since));
}

void TTerminalView::SetStore(const TLineStore* Store)
{
    store_ = Store;
    update();
}

void TTerminalView::MeasureFont()
{
    const QFontMetricsF metrics(font());
    // Whole pixels, so every cell of a kind is painted alike wherever it stands.
    cellWidth_ = std::max(1, int(std::round(metrics.horizontalAdvance(QLatin1Char('M')))));
    rowHeight_ = std::max(1, int(std::ceil(metrics.height())));
    ascent_ = metrics.ascent();
    rawFont_ = QRawFont::fromFont(font());
    glyphs_.clear();
}

void TTerminalView::changeEvent(QEvent* Event)
{
    if (Event->type() == QEvent::FontChange) MeasureFont();
    QFrame::changeEvent(Event);
}

TTerminalLayout TTerminalView::Layout() const
{
    const QRect inside = contentsRect();
    return {{inside.left(), inside.top(), inside.left() + inside.width(), inside.top() + inside.height()},
            cellWidth_,
            rowHeight_,
            store_};
}

quint32 TTerminalView::GlyphFor(char32_t Code)
{
    const auto found = glyphs_.constFind(Code);
    if (found != glyphs_.constEnd()) return *found;
    quint32 glyph = 0;
    if (rawFont_.isValid() && rawFont_.supportsCharacter(uint(Code))) {
        const QString text = QString::fromUcs4(&Code, 1);
        int count = 1;
        if (!rawFont_.glyphIndexesForChars(text.constData(), int(text.size()), &glyph, &count) || count != 1) glyph = 0;
    }
    glyphs_.insert(Code, glyph);
    return glyph;
}

// What one paint draws: the cells' backgrounds and outlines at once, the glyphs collected into two
// runs (text in ink, mark letters in the background colour over their blocks) drawn at the end.
struct TTerminalView::Frame {
    QPainter& painter;
    QColor background;
    QColor ink;
    QVector<quint32> glyphs, markGlyphs;
    QVector<QPointF> positions, markPositions;
};

void TTerminalView::PaintCharacter(Frame& F, char32_t Code, const QRectF& Box, qreal Baseline)
{
    if (Code == U' ') return;
    if (const quint32 glyph = GlyphFor(Code)) {
        F.glyphs.push_back(glyph);
        F.positions.push_back({Box.left(), Baseline});
        return;
    }
    // Not in the terminal font: the font system's fallback, kept to its cells.
    F.painter.save();
    F.painter.setClipRect(Box, Qt::IntersectClip);
    F.painter.setPen(F.ink);
    F.painter.drawText(Box, Qt::AlignCenter, QString::fromUcs4(&Code, 1));
    F.painter.restore();
}

void TTerminalView::PaintMark(Frame& F, char32_t Code, const QRectF& Box, qreal Baseline, bool CutOut)
{
    if (ZeroWidthOf(Code) != TZeroWidth::Mark) return;
    if (const quint32 glyph = GlyphFor(Code)) {
        // Placed by its own outline: a monospaced font draws a mark where the text layout would put
        // it only on the letters it knows, and not at all on a dotted circle or a block.
        const QRectF outline = rawFont_.boundingRect(glyph);
        (CutOut ? F.markGlyphs : F.glyphs).push_back(glyph);
        (CutOut ? F.markPositions : F.positions).push_back({Box.center().x() - outline.center().x(), Baseline});
        return;
    }
    F.painter.save();
    F.painter.setClipRect(Box, Qt::IntersectClip);
    F.painter.setPen(CutOut ? F.background : F.ink);
    F.painter.drawText(Box, Qt::AlignCenter, QChar(0xA0) + QString::fromUcs4(&Code, 1));
    F.painter.restore();
}

void TTerminalView::PaintCell(Frame& F, const TTerminalCell& Cell, std::u32string_view Marks, const QRectF& Box,
                              qreal Baseline)
{
    switch (Cell.Kind) {
    case TCellKind::Text: {
        if (Marks.empty()) {
            PaintCharacter(F, Cell.Code, Box, Baseline);
            return;
        }
        // A letter and marks that make one character (e and U+0301 make é) show as that character.
        const QString cluster =
            QString::fromUcs4(&Cell.Code, 1) + QString::fromUcs4(Marks.data(), qsizetype(Marks.size()));
        const QList<uint> composed = cluster.normalized(QString::NormalizationForm_C).toUcs4();
        PaintCharacter(F, composed.front(), Box, Baseline);
        for (qsizetype i = 1; i < composed.size(); ++i) PaintMark(F, composed[i], Box, Baseline, false);
        return;
    }
    case TCellKind::Control:
        F.painter.fillRect(Box.adjusted(0, 1, 0, -1), F.ink);
        if (const quint32 glyph = GlyphFor(MarkLetter(Cell.Code))) {
            F.markGlyphs.push_back(glyph);
            F.markPositions.push_back({Box.left(), Baseline});
        }
        for (const char32_t mark : Marks) PaintMark(F, mark, Box, Baseline, true);
        return;
    case TCellKind::Tab:
        // Blanks; a mark after the tab shows over them.
        for (const char32_t mark : Marks) PaintMark(F, mark, Box, Baseline, false);
        return;
    case TCellKind::Invalid:
        F.painter.setPen(F.ink);
        F.painter.setBrush(Qt::NoBrush);
        F.painter.drawRect(Box.adjusted(1.5, 2.5, -1.5, -2.5));
        for (const char32_t mark : Marks) PaintMark(F, mark, Box, Baseline, false);
        return;
    case TCellKind::LoneMark:
        PaintCharacter(F, U'\u25CC', Box, Baseline);
        PaintMark(F, Cell.Code, Box, Baseline, false);
        for (const char32_t mark : Marks) PaintMark(F, mark, Box, Baseline, false);
        return;
    }
}

int TTerminalView::PaintRow(Frame& F, const TTerminalLayout& Layout, int Row)
{
    store_->RowCells(Layout.ShownRows()[size_t(Row)], Layout.Columns(), cells_);
    int column = 0;
    for (size_t i = 0; i < cells_.size();) {
        // A cell and the characters of zero width after it, which show with it.
        size_t next = i + 1;
        marks_.clear();
        for (; next < cells_.size() && cells_[next].Width == 0; ++next) marks_.push_back(cells_[next].Code);
        // Only characters that show nothing begin a line without a cell.
        if (cells_[i].Width > 0) {
            const TPixelRect box = Layout.CellRect(column, Row, cells_[i].Width);
            PaintCell(F, cells_[i], marks_, QRectF(box.Left, box.Top, box.Width(), box.Height()), box.Top + ascent_);
            column += cells_[i].Width;
        }
        i = next;
    }
    return column;
}

void TTerminalView::DrawGlyphs(QPainter& Painter, const QVector<quint32>& Glyphs, const QVector<QPointF>& Positions,
                               const QColor& Color) const
{
    if (Glyphs.isEmpty()) return;
    QGlyphRun run;
    run.setRawFont(rawFont_);
    run.setGlyphIndexes(Glyphs);
    run.setPositions(Positions);
    Painter.setPen(Color);
    Painter.drawGlyphRun(QPointF(0, 0), run);
}

void TTerminalView::paintEvent(QPaintEvent*)
{
    sincePaint_.start();
    QPainter painter(this);
    const QPalette::ColorGroup group = isEnabled() ? QPalette::Active : QPalette::Disabled;
    Frame frame{painter, palette().color(group, QPalette::Base), palette().color(group, QPalette::Text), {}, {}, {},
                {}};
    painter.fillRect(rect(), frame.background);
    if (store_ != nullptr) {
        const TTerminalLayout layout = Layout();
        const TPixelRect area = layout.TextArea();
        painter.setClipRect(area.Left, area.Top, area.Width(), area.Height());
        const int rows = int(layout.ShownRows().size());
        int caretColumn = 0;
        for (int row = 0; row < rows; ++row) caretColumn = PaintRow(frame, layout, row);
        DrawGlyphs(painter, frame.glyphs, frame.positions, frame.ink);
        DrawGlyphs(painter, frame.markGlyphs, frame.markPositions, frame.background);
        // Typing goes on at the end of the last line, so that is where the caret stands.
        if (hasFocus() && isEnabled() && rows > 0) {
            const TPixelRect caret = layout.CellRect(caretColumn, rows - 1);
            painter.fillRect(QRectF(caret.Left, caret.Top, 1, caret.Height()), frame.ink);
        }
        painter.setClipping(false);
    }
    drawFrame(&painter);
}

void TTerminalView::keyPressEvent(QKeyEvent* Event)
{
    if (!KeyPressed) {
        QFrame::keyPressEvent(Event);
        return;
    }
    KeyPressed(VirtualKey(*Event), ShiftState(*Event), Event->text().toLocal8Bit().toStdString());
    Event->accept();
}
