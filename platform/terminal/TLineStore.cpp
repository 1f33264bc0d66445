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
    return uint32_t(count.Cells) | (count.AnyWide ? kWideMark : 0);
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

size_t TLineStore::Cells(size_t Index) const { return index_[Index].cells & ~kWideMark; }

size_t TLineStore::Rows(size_t Index, int Columns) const
{
    const Entry& entry = index_[Index];
    if (entry.cells & kWideMark) return RowStarts(Index, Columns).size();
    const size_t columns = ColumnsOrOne(Columns);
    return std::max<size_t>(1, (entry.cells + columns - 1) / columns);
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

std::vector<size_t> TLineStore::RowStarts(size_t Index, int Columns) const
{
    const Entry& entry = index_[Index];
    const size_t columns = ColumnsOrOne(Columns);
    std::vector<size_t> starts{0};
    if (entry.cells == entry.length) {
        // One byte a cell: the rows begin every Columns bytes.
        for (size_t start = columns; start < entry.length; start += columns) starts.push_back(start);
        return starts;
    }
    const std::string_view line = Line(Index);
    size_t column = 0;
    TTerminalCell cell;
    for (size_t pos = 0; pos < line.size();) {
        const size_t length = decoder_->Decode(line, pos, cell);
        if (column > 0 && column + cell.Width > columns) {
            starts.push_back(pos);
            column = 0;
        }
        column += cell.Width;
        pos += length;
    }
    return starts;
}

std::vector<TTerminalRow> TLineStore::LastRows(size_t Count, int Columns) const
{
    std::vector<TTerminalRow> rows;
    for (size_t line = index_.size(); line > 0 && rows.size() < Count; --line) {
        const std::vector<size_t> starts = RowStarts(line - 1, Columns);
        size_t end = index_[line - 1].length;
        for (size_t row = starts.size(); row > 0 && rows.size() < Count; --row) {
            rows.push_back({line - 1, starts[row - 1], end});
            end = starts[row - 1];
        }
    }
    std::reverse(rows.begin(), rows.end());
    return rows;
}

void TLineStore::RowCells(const TTerminalRow& Row, std::vector<TTerminalCell>& Cells) const
{
    Cells.clear();
    const std::string_view line = Line(Row.Line).substr(0, Row.End);
    TTerminalCell cell;
    for (size_t pos = Row.Begin; pos < line.size();) {
        pos += decoder_->Decode(line, pos, cell);
        Cells.push_back(cell);
    }
}

size_t TLineStore::HeldBytes() const
{
    return index_.size() * sizeof(Entry) + chunks_.size() * sizeof(Chunk) + chunkBytesUsed_;
}
