#pragma once
// The lines of a terminal area, kept compactly: each line's bytes once, in large chunks, plus a
// small index entry per line. Adding a line, reading one back and laying out the rows at the end
// cost the same whether the store holds ten lines or ten million. Rows are laid out for a width in
// cells (the terminal font is monospaced), so any backend can paint the same store; the store's
// decoder tells how its bytes become cells, for the rows and for the painter alike.
// The store holds at most a bounded amount (64 MiB unless told otherwise): beyond it the oldest
// lines go, whole, a chunk's worth at a time, so a module that never stops printing cannot take
// all the memory; the area shows only the newest rows and has no scrolling back anyway. The last
// line always stays, also when it alone is larger than the bound. The chunk that goes is kept for
// the next one: memory written before costs far less to write again than fresh pages, so past the
// bound a flood runs in memory it has written before.
// Not thread-safe: every method runs on the thread that owns the store (the main thread for a
// memo's).

#include <cstddef>
#include <cstdint>
#include <deque>
#include <memory>
#include <string_view>
#include <vector>

#include "PageMemory.h"
#include "TTerminalCell.h"

// One row of a laid-out line: the line's index and the bytes [Begin, End) the row shows. A tab
// whose blanks wrap is shown by every row it reaches: Skip is how many of its cells the rows
// before showed, when it is the row's first character.
struct TTerminalRow {
    size_t Line = 0;
    size_t Begin = 0;
    size_t End = 0;
    size_t Skip = 0;

    bool operator==(const TTerminalRow&) const = default;
};

class TLineStore {
public:
    // What a store holds at most unless told otherwise: about 700,000 lines of 80 characters.
    static constexpr size_t kDefaultLimit = size_t(64) << 20;

    // Decoder must outlive the store. Limit bounds HeldBytes().
    explicit TLineStore(const TCellDecoder& Decoder = Utf8Cells(), size_t Limit = kDefaultLimit);
    TLineStore(const TLineStore&) = delete;
    TLineStore& operator=(const TLineStore&) = delete;

    // The lines kept: line 0 is the oldest still kept, Count() - 1 the last one added.
    size_t Count() const { return index_.size(); }
    // The lines dropped for the bound so far: line Index is the (Dropped() + Index)th ever kept.
    size_t Dropped() const { return dropped_; }
    // The bytes of line Index (< Count()), exactly as added; valid until the store next changes.
    std::string_view Line(size_t Index) const;
    // Adds a new last line holding Bytes, then drops the oldest lines while the store is over its
    // bound.
    void Add(std::string_view Bytes);
    // Appends Bytes to the last line (Count() > 0); drops the oldest lines as Add does.
    void AppendToLast(std::string_view Bytes);
    // Takes the last character (as the decoder finds it, or one byte) off the last line, if any.
    void EraseLastCharacter();

    // The cells line Index takes on one endless row.
    size_t Cells(size_t Index) const;
    // The rows line Index takes at Columns cells a row: at least 1, also for an empty line. A wide
    // character that would straddle a row's end begins the next row; a character of zero width
    // stays on the row of the cell before it; a tab's blanks fill the row and go on at the start of
    // the next, as blanks would.
    size_t Rows(size_t Index, int Columns) const;
    // The rows of every line at Columns cells a row. Asked again with the same Columns it counts only
    // the lines added since; another width counts them all once.
    size_t TotalRows(int Columns) const;
    // Where each row of line Index begins, as byte offsets into the line; the first is 0. A row
    // that goes on with the blanks of a tab begins at that tab.
    std::vector<size_t> RowStarts(size_t Index, int Columns) const;
    // The last Count rows of the store at Columns cells a row (fewer when the store has fewer),
    // top to bottom: what a view that follows the last line shows.
    std::vector<TTerminalRow> LastRows(size_t Count, int Columns) const;
    // The cells of a row laid out at Columns cells a row, left to right; a tab's Width is the blank
    // cells it takes on this row.
    void RowCells(const TTerminalRow& Row, int Columns, std::vector<TTerminalCell>& Cells) const;

    // The bytes of all lines together, and what the store uses for them: the chunks' bytes in use
    // (dropped lines' bytes included until their whole chunk goes) and the index (a chunk's unused
    // tail is left untouched and takes no memory, but for the rest of a large page begun). The
    // chunk kept for reuse comes on top.
    size_t KeptBytes() const { return keptBytes_; }
    size_t HeldBytes() const;

private:
    struct Entry {
        uint32_t chunk; // the chunk's number, counted from the store's first chunk ever
        uint32_t offset;
        uint32_t length;
        uint32_t cells; // the top bits mark a line with wide characters and one with tabs
    };
    struct Chunk {
        TPageBlock data;
        size_t size;
        size_t used;
    };
    // Where a row begins: its first byte, and the cells of a tab there that rows before showed.
    struct RowStart {
        size_t begin;
        size_t skip;
    };
    static constexpr uint32_t kWideMark = 0x80000000u;
    static constexpr uint32_t kTabMark = 0x40000000u; // a line with tabs
    static constexpr uint32_t kMarks = kWideMark | kTabMark;

    // Takes Length bytes at the end of the last chunk, or of a new one, and tells where they are.
    char* TakeRoom(size_t Length, uint32_t& ChunkIndex, uint32_t& Offset);
    // A new last chunk of at least Length bytes: the spare, or fresh.
    void AddChunk(size_t Length);
    void SetLast(std::string_view First, std::string_view Second);
    uint32_t CellsEntry(std::string_view Bytes) const;
    std::vector<RowStart> RowBreaks(size_t Index, int Columns) const;
    // The cells before byte Pos of a line on its endless row.
    size_t ColumnAt(std::string_view Line, size_t Pos) const;
    Chunk& ChunkOf(const Entry& Line) { return chunks_[Line.chunk - firstChunk_]; }
    const Chunk& ChunkOf(const Entry& Line) const { return chunks_[Line.chunk - firstChunk_]; }
    // Drops the oldest lines, and the chunks no kept line uses, until the store is within its bound.
    void DropOldest();

    const TCellDecoder* decoder_;
    size_t limit_;
    size_t chunkBytes_;
    std::deque<Chunk> chunks_;
    Chunk spare_{};           // the last chunk dropped, kept for the next one
    uint32_t firstChunk_ = 0; // the number of chunks_.front()
    size_t chunkBytesUsed_ = 0;
    std::deque<Entry> index_;
    size_t keptBytes_ = 0;
    size_t dropped_ = 0;
    // TotalRows' count of the rows of every line but the last, which can still change.
    mutable int countedColumns_ = 0;
    mutable size_t countedLines_ = 0;
    mutable size_t countedRows_ = 0;
};
