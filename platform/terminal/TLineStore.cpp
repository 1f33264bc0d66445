#include "TLineStore.h"

#include <algorithm>
#include <cstring>

#include "PageMemory.h"

namespace {

// Large enough that a chunk's unused tail (less than one line) is a small share of it; a small
// share of the bound, so that dropping a whole chunk keeps most of the lines; one large page.
constexpr size_t kMostChunkBytes = size_t(2) << 20;
constexpr size_t kLeastChunkBytes = 64;
constexpr size_t kChunksInBound = 16;

size_t ColumnsOrOne(int Columns) { return Columns > 0 ? size_t(Columns) : 1; }

} // namespace

TLineStore::TLineStore(const TCellDecoder& Decoder, size_t Limit)
    : decoder_(&Decoder), limit_(Limit),
      chunkBytes_(std::clamp(Limit / kChunksInBound, kLeastChunkBytes, kMostChunkBytes))
{
}

std::string_view TLineStore::Line(size_t Index) const
{
    const Entry& entry = index_[Index];
    return {ChunkOf(entry).data.get() + entry.offset, entry.length};
}

uint32_t TLineStore::CellsEntry(std::string_view Bytes) const
{
    const TCellCount count = decoder_->Measure(Bytes);
    return uint32_t(count.Cells) | (count.AnyWide ? kWideMark : 0) | (HasTab(Bytes) ? kTabMark : 0);
}

char* TLineStore::TakeRoom(size_t Length, uint32_t& ChunkIndex, uint32_t& Offset)
{
    if (chunks_.empty() || chunks_.back().size - chunks_.back().used < Length) AddChunk(Length);
    Chunk& chunk = chunks_.back();
    ChunkIndex = uint32_t(firstChunk_ + chunks_.size() - 1);
    Offset = uint32_t(chunk.used);
    chunk.used += Length;
    chunkBytesUsed_ += Length;
    return chunk.data.get() + Offset;
}

void TLineStore::AddChunk(size_t Length)
{
    if (spare_.data && spare_.size >= Length) {
        chunks_.push_back(std::move(spare_));
        chunks_.back().used = 0;
        spare_ = {};
    } else {
        const size_t size = std::max(chunkBytes_, Length);
        chunks_.push_back({AllocatePages(size), size, 0});
    }
}

void TLineStore::Add(std::string_view Bytes)
{
    Entry entry{};
    char* place = TakeRoom(Bytes.size(), entry.chunk, entry.offset);
    if (!Bytes.empty()) std::memcpy(place, Bytes.data(), Bytes.size());
    entry.length = uint32_t(Bytes.size());
    entry.cells = CellsEntry(Bytes);
    index_.push_back(entry);
    keptBytes_ += Bytes.size();
    DropOldest();
}

void TLineStore::SetLast(std::string_view First, std::string_view Second)
{
    Entry& entry = index_.back();
    Chunk& last = chunks_.back();
    const bool atEnd = &ChunkOf(entry) == &last && entry.offset + entry.length == last.used;
    keptBytes_ -= entry.length;
    if (atEnd) {
        chunkBytesUsed_ -= last.used - entry.offset;
        last.used = entry.offset;
    }
    // First is the line's own start, so it stays where it is when the line still ends its chunk.
    const size_t length = First.size() + Second.size();
    if (!(atEnd && last.size - entry.offset >= length)) {
        uint32_t chunk = 0, offset = 0;
        char* place = TakeRoom(length, chunk, offset);
        std::memmove(place, First.data(), First.size());
        entry.chunk = chunk;
        entry.offset = offset;
    } else {
        last.used = entry.offset + length;
        chunkBytesUsed_ += length;
    }
    char* data = ChunkOf(entry).data.get() + entry.offset;
    if (!Second.empty()) std::memcpy(data + First.size(), Second.data(), Second.size());
    entry.length = uint32_t(length);
    entry.cells = CellsEntry({data, length});
    keptBytes_ += length;
    DropOldest();
}

void TLineStore::DropOldest()
{
    while (HeldBytes() > limit_ && index_.size() > 1) {
        // TotalRows has counted the oldest line, so it leaves that count.
        if (countedLines_ > 0) {
            countedRows_ -= Rows(0, countedColumns_);
            --countedLines_;
        }
        keptBytes_ -= index_.front().length;
        index_.pop_front();
        ++dropped_;
        // The lines lie in the chunks in order, so the chunks before the oldest kept line's are unused.
        while (&ChunkOf(index_.front()) != &chunks_.front()) {
            chunkBytesUsed_ -= chunks_.front().used;
            // Memory once written is cheaper to write again than fresh pages, which the system
            // has to find and clear first: the next chunk reuses the one that goes.
            if (chunks_.front().size == chunkBytes_) spare_ = std::move(chunks_.front());
            chunks_.pop_front();
            ++firstChunk_;
        }
    }
}

void TLineStore::AppendToLast(std::string_view Bytes)
{
    if (Bytes.empty()) return;
    // Bytes may not point into the store: a new chunk can come between.
    SetLast(Line(Count() - 1), Bytes);
}

void TLineStore::EraseLastCharacter()
{
    const std::string_view line = Line(Count() - 1);
    if (line.empty()) return;
    size_t last = 0;
    TTerminalCell cell;
    for (size_t pos = 0; pos < line.size(); pos += decoder_->Decode(line, pos, cell)) last = pos;
    SetLast(line.substr(0, last), {});
}

size_t TLineStore::Cells(size_t Index) const { return index_[Index].cells & ~kMarks; }

size_t TLineStore::Rows(size_t Index, int Columns) const
{
    const Entry& entry = index_[Index];
    if (entry.cells & kWideMark) return RowBreaks(Index, Columns).size();
    // Blanks fill every row, so a tab's wrap as well.
    const size_t columns = ColumnsOrOne(Columns);
    return std::max<size_t>(1, ((entry.cells & ~kMarks) + columns - 1) / columns);
}

size_t TLineStore::TotalRows(int Columns) const
{
    if (Count() == 0) return 0;
    if (Columns != countedColumns_) {
        countedColumns_ = Columns;
        countedLines_ = 0;
        countedRows_ = 0;
    }
    for (; countedLines_ + 1 < Count(); ++countedLines_) countedRows_ += Rows(countedLines_, Columns);
    return countedRows_ + Rows(Count() - 1, Columns);
}

std::vector<TLineStore::RowStart> TLineStore::RowBreaks(size_t Index, int Columns) const
{
    const Entry& entry = index_[Index];
    const size_t columns = ColumnsOrOne(Columns);
    std::vector<RowStart> starts{{0, 0}};
    if (entry.cells == entry.length) {
        // One byte a cell: the rows begin every Columns bytes.
        for (size_t start = columns; start < entry.length; start += columns) starts.push_back({start, 0});
        return starts;
    }
    const std::string_view line = Line(Index);
    size_t column = 0; // on the current row
    size_t cells = 0;  // on the endless row, for the tab stops
    TTerminalCell cell;
    for (size_t pos = 0; pos < line.size();) {
        const size_t length = decoder_->Decode(line, pos, cell);
        if (cell.Kind == TCellKind::Tab) {
            const size_t width = TabCells(cells);
            size_t shown = 0;
            while (column + (width - shown) > columns) {
                shown += columns - std::min(column, columns);
                starts.push_back({pos, shown});
                column = 0;
            }
            column += width - shown;
            cells += width;
        } else {
            if (column > 0 && column + cell.Width > columns) {
                starts.push_back({pos, 0});
                column = 0;
            }
            column += cell.Width;
            cells += cell.Width;
        }
        pos += length;
    }
    return starts;
}

std::vector<size_t> TLineStore::RowStarts(size_t Index, int Columns) const
{
    std::vector<size_t> starts;
    for (const RowStart& start : RowBreaks(Index, Columns)) starts.push_back(start.begin);
    return starts;
}

std::vector<TTerminalRow> TLineStore::LastRows(size_t Count, int Columns) const
{
    std::vector<TTerminalRow> rows;
    for (size_t line = index_.size(); line > 0 && rows.size() < Count; --line) {
        const std::vector<RowStart> starts = RowBreaks(line - 1, Columns);
        size_t end = index_[line - 1].length;
        for (size_t row = starts.size(); row > 0 && rows.size() < Count; --row) {
            const RowStart& start = starts[row - 1];
            rows.push_back({line - 1, start.begin, end, start.skip});
            // A row that goes on with a tab's blanks shows that tab too.
            end = start.begin + (start.skip > 0 ? 1 : 0);
        }
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

size_t TLineStore::ColumnAt(std::string_view Line, size_t Pos) const
{
    size_t cells = 0;
    TTerminalCell cell;
    for (size_t pos = 0; pos < Pos;) {
        pos += decoder_->Decode(Line, pos, cell);
        cells += cell.Kind == TCellKind::Tab ? TabCells(cells) : cell.Width;
    }
    return cells;
}

void TLineStore::RowCells(const TTerminalRow& Row, int Columns, std::vector<TTerminalCell>& Cells) const
{
    Cells.clear();
    const std::string_view line = Line(Row.Line).substr(0, Row.End);
    const size_t columns = ColumnsOrOne(Columns);
    // Only a tab needs to know where it stands on the line's endless row.
    const bool tabs = (index_[Row.Line].cells & kTabMark) != 0 && HasTab(line.substr(Row.Begin));
    size_t cells = tabs ? ColumnAt(line, Row.Begin) : 0;
    size_t used = 0;
    TTerminalCell cell;
    for (size_t pos = Row.Begin; pos < line.size();) {
        const bool first = pos == Row.Begin;
        pos += decoder_->Decode(line, pos, cell);
        if (cell.Kind == TCellKind::Tab) {
            size_t width = TabCells(cells);
            cells += width;
            if (first) width -= std::min(width - 1, Row.Skip);
            // Its blanks past the row's end are the next row's.
            width = std::clamp<size_t>(columns - std::min(used, columns), 1, width);
            cell.Width = uint8_t(width);
        } else {
            cells += cell.Width;
        }
        used += cell.Width;
        Cells.push_back(cell);
    }
}

size_t TLineStore::HeldBytes() const
{
    return index_.size() * sizeof(Entry) + chunks_.size() * sizeof(Chunk) + chunkBytesUsed_;
}
