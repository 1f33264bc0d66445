#pragma once
// The Qt painter of a terminal area: paints the rows of a line store that fit, following the last
// line, one monospaced cell per character, control bytes and invalid bytes as marks drawn here (no
// font has a glyph for every control byte), characters of zero width with the cell before them. It
// has no scroll bars. All methods: main thread.

#include <QElapsedTimer>
#include <QFrame>
#include <QHash>
#include <QRawFont>
#include <QTimer>

#include <functional>
#include <string>
#include <string_view>
#include <vector>

#include "TLineStore.h"
#include "TShiftState.h"
#include "TTerminalLayout.h"

class QPainter;

class TTerminalView : public QFrame {
public:
    explicit TTerminalView(QWidget* Parent);

    // The store to paint; none paints the background alone. The store must outlive the setting.
    void SetStore(const TLineStore* Store);
    const TLineStore* Store() const { return store_; }
    // The store has changed: repaints once the event loop comes round, however many changes came,
    // and at most once a repaint interval, so that a flood of small lines costs few repaints; tells
    // screen readers (TTerminalAccessible).
    void StoreChanged();

    // Gets each key pressed while the view has the focus: virtual key code, shift state, and the
    // text the key types (UTF-8, empty for none).
    std::function<void(uint16_t, TShiftState, const std::string&)> KeyPressed;

    // The grid for the present size, font and store, in widget pixels: what a paint now shows.
    TTerminalLayout Layout() const;

protected:
    void paintEvent(QPaintEvent* Event) override;
    void keyPressEvent(QKeyEvent* Event) override;
    void changeEvent(QEvent* Event) override;

private:
    void MeasureFont();
    // The glyph of Code in the terminal font, 0 when the font has none.
    quint32 GlyphFor(char32_t Code);
    struct Frame;
    // Paints Cell with Marks, the characters of zero width that show with it (often none).
    void PaintCell(Frame& F, const TTerminalCell& Cell, std::u32string_view Marks, const QRectF& Box, qreal Baseline);
    void PaintCharacter(Frame& F, char32_t Code, const QRectF& Box, qreal Baseline);
    // A combining mark over or under the middle of Box, in ink or cut out of a control's block;
    // other characters of zero width show nothing.
    void PaintMark(Frame& F, char32_t Code, const QRectF& Box, qreal Baseline, bool CutOut);
    // Paints shown row Row of Layout; returns the column after its last cell.
    int PaintRow(Frame& F, const TTerminalLayout& Layout, int Row);
    void DrawGlyphs(QPainter& Painter, const QVector<quint32>& Glyphs, const QVector<QPointF>& Positions,
                    const QColor& Color) const;

    const TLineStore* store_ = nullptr;
    QRawFont rawFont_;
    QHash<char32_t, quint32> glyphs_;
    int cellWidth_ = 8;
    int rowHeight_ = 16;
    qreal ascent_ = 12;
    std::vector<TTerminalCell> cells_;
    std::u32string marks_;
    QElapsedTimer sincePaint_;
    QTimer repaint_;
};
