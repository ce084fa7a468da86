/*
 * Copies a cursor's rows into batches of packed UTF-8 text and passes each row to a callback as a
 * StoredRow view. readRows() writes a short result on the calling thread; a longer one goes
 * through a Handover to a second thread, while the cursor stays on the calling one. The writer is
 * joined before a failure from either side is rethrown.
 */
#include "RowReader.h"

#include "Dates.h"
#include "Db.h"

#include <atomic>
#include <condition_variable>
#include <deque>
#include <exception>
#include <mutex>
#include <string>
#include <thread>

namespace kv {
namespace {

constexpr int kBatchRows = 1024;

struct Batch {
    std::string bytes;
    std::vector<quint32> ends; // per row and column, where its text ends in bytes
    int rows = 0;
};

// Copies the cursor's current row to the batch's end.
void copyRow(const Cursor& c, int columns, Batch& b)
{
    for (int i = 0; i < columns; ++i) {
        bool same = true;
        const QByteArrayView bytes = c.utf8IfText(i, &same);
        if (same) {
            b.bytes.append(bytes.data(), size_t(bytes.size()));
        } else {
            const QByteArray text = c.text(i).toUtf8();
            b.bytes.append(text.constData(), size_t(text.size()));
        }
        // Pushed for an empty text too, so each row adds exactly `columns` entries: with two
        // columns, the rows "ab", "c" and "", "d" give 2, 3, 3, 4.
        b.ends.push_back(quint32(b.bytes.size()));
    }
    ++b.rows;
}

// Each StoredRow points into the batch, so it is valid only during its write call.
void writeBatch(const Batch& b, int columns, const std::function<void(const StoredRow&)>& write)
{
    for (size_t r = 0; r < size_t(b.rows); ++r) {
        const size_t first = r * size_t(columns);
        // A row starts where the one before ended.
        write(StoredRow(b.bytes.data(), first == 0 ? 0 : b.ends[first - 1], b.ends.data() + first, columns));
    }
}

// The batches read but not yet written, handed from the reading thread to the writing one.
class Handover {
public:
    void put(Batch b)
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_waiting.push_back(std::move(b));
        }
        m_changed.notify_one();
    }
    void close()
    {
        {
            std::lock_guard<std::mutex> hold(m_lock);
            m_closed = true;
        }
        m_changed.notify_one();
    }
    // The next batch; false once closed and emptied (or the writer failed).
    bool take(Batch& b)
    {
        std::unique_lock<std::mutex> hold(m_lock);
        m_changed.wait(hold, [&] { return !m_waiting.empty() || m_closed; });
        if (m_waiting.empty())
            return false;
        b = std::move(m_waiting.front());
        m_waiting.pop_front();
        return true;
    }
    // The writer's failure: reading stops, and it is thrown to the reader's caller.
    void fail(std::exception_ptr e)
    {
        // A batch put after this stays in the queue unwritten and is freed with the Handover.
        std::lock_guard<std::mutex> hold(m_lock);
        m_failure = e;
        m_waiting.clear();
        m_failed = true;
    }
    bool failed() const { return m_failed; }
    std::exception_ptr failure()
    {
        std::lock_guard<std::mutex> hold(m_lock);
        return m_failure;
    }

private:
    std::mutex m_lock;
    std::condition_variable m_changed;
    std::deque<Batch> m_waiting;
    bool m_closed = false;
    std::exception_ptr m_failure;
    // Atomic, so the reading loop can test it before each row without taking the lock.
    std::atomic<bool> m_failed{false};
};

} // namespace

QByteArrayView StoredRow::utf8(int column) const
{
    if (column < 0 || column >= m_columns)
        return {};
    const quint32 from = column > 0 ? m_ends[column - 1] : m_start;
    return QByteArrayView(m_bytes + from, qsizetype(m_ends[column] - from));
}

QDate StoredRow::date(int column) const { return dates::fromStored(utf8(column)); }

void readRows(Cursor& c, const std::function<void(const StoredRow&)>& write)
{
    const int columns = c.columnCount();
    const auto start = [columns](Batch& b, size_t bytes) {
        b.bytes.reserve(bytes);
        b.ends.reserve(size_t(kBatchRows) * size_t(columns));
    };
    Batch first;
    start(first, 0);
    // The first batch is written here: most lists end within it.
    while (first.rows < kBatchRows) {
        // A result of 1023 rows ends here without a thread; one of exactly 1024 leaves the loop
        // first and starts the writer.
        if (!c.next()) {
            writeBatch(first, columns, write);
            return;
        }
        copyRow(c, columns, first);
    }
    // Read before `first` is moved away; later batches reserve this much as an estimate.
    const size_t batchBytes = first.bytes.size();
    Handover handover;
    std::thread writer([&] {
        Batch b;
        try {
            while (handover.take(b))
                writeBatch(b, columns, write);
        } catch (...) {
            handover.fail(std::current_exception());
        }
    });
    handover.put(std::move(first));
    std::exception_ptr readFailure;
    try {
        Batch b;
        start(b, batchBytes);
        while (!handover.failed() && c.next()) {
            copyRow(c, columns, b);
            if (b.rows == kBatchRows) {
                // The exchange also resets the row count, which a plain move would leave at 1024.
                handover.put(std::exchange(b, Batch{}));
                start(b, batchBytes);
            }
        }
        if (b.rows > 0)
            handover.put(std::move(b));
    } catch (...) {
        // Held until the writer is joined, since destroying a joinable thread ends the program.
        // Batches already handed over are still written; the partly filled one is dropped.
        readFailure = std::current_exception();
    }
    // Needed after a failed read too: without it take() would wait forever and the join would
    // never return.
    handover.close();
    writer.join();
    // When both sides failed, the writer's exception is the one thrown.
    if (const std::exception_ptr e = handover.failure())
        std::rethrow_exception(e);
    if (readFailure)
        std::rethrow_exception(readFailure);
}

} // namespace kv
