#include "core/QueuedRead.h"

#include <algorithm>
#include <cerrno>
#include <cstdint>

#if defined(QUILLMONT_IO_URING)
#include <fcntl.h>
#include <liburing.h>

namespace {

/// One queue a thread, made when the thread first reads, with a table of one file slot: the
/// file is opened into the slot, read from it and closed there, so no descriptor of the process
/// is taken.
class TReadQueue {
public:
    TReadQueue()
    {
        if (io_uring_queue_init(4, &ring_, 0) != 0)
            return;
        if (io_uring_register_files_sparse(&ring_, 1) != 0) {
            io_uring_queue_exit(&ring_);
            return;
        }
        ready_ = true;
    }
    ~TReadQueue()
    {
        if (ready_)
            io_uring_queue_exit(&ring_);
    }
    TReadQueue(const TReadQueue&) = delete;
    TReadQueue& operator=(const TReadQueue&) = delete;

    std::optional<std::size_t> Read(const char* name, char* buffer, std::size_t room)
    {
        if (!ready_)
            return std::nullopt;
        // A read of more than the system reads at once would come back short.
        const unsigned wanted = static_cast<unsigned>(std::min<std::size_t>(room, 1u << 30));
        io_uring_sqe* open = io_uring_get_sqe(&ring_);
        io_uring_sqe* read = io_uring_get_sqe(&ring_);
        io_uring_sqe* close = io_uring_get_sqe(&ring_);
        if (!open || !read || !close) // never: each call leaves the queue empty
            return GiveUp(std::nullopt);
        io_uring_prep_openat_direct(open, AT_FDCWD, name, O_RDONLY, 0, 0);
        open->flags |= IOSQE_IO_LINK; // a failed open cancels the read
        open->user_data = 0;
        io_uring_prep_read(read, 0, buffer, wanted, 0);
        read->flags |= IOSQE_FIXED_FILE | IOSQE_IO_HARDLINK; // the close comes however the read ends
        read->user_data = 1;
        io_uring_prep_close_direct(close, 0);
        close->user_data = 2;
        // A signal may cut a wait short: it is waited for again. Any other failure gives the
        // queue up for the rest of the thread's reads.
        int submitted;
        while ((submitted = io_uring_submit_and_wait(&ring_, 3)) == -EINTR) {
        }
        if (submitted < 0)
            return GiveUp(std::nullopt);
        int results[3] = {-1, -1, -1};
        for (unsigned seen = 0; seen < 3; ++seen) {
            io_uring_cqe* cqe = nullptr;
            int waited;
            while ((waited = io_uring_wait_cqe(&ring_, &cqe)) == -EINTR) {
            }
            if (waited != 0 || !cqe)
                return GiveUp(std::nullopt);
            if (cqe->user_data < 3)
                results[cqe->user_data] = cqe->res;
            io_uring_cqe_seen(&ring_, cqe);
        }
        // A short read of a regular file is its end; a full one may not be.
        if (results[0] < 0 || results[1] < 0 || static_cast<unsigned>(results[1]) >= wanted)
            return std::nullopt;
        return static_cast<std::size_t>(results[1]);
    }

private:
    /// Gives up the queue: the thread's later reads go the usual way.
    std::optional<std::size_t> GiveUp(std::nullopt_t none)
    {
        io_uring_queue_exit(&ring_);
        ready_ = false;
        return none;
    }

    io_uring ring_{};
    bool ready_ = false;
};

} // namespace

std::optional<std::size_t> ReadWholeFileQueued(const std::string& name, char* buffer, std::size_t room)
{
    if (room == 0)
        return std::nullopt;
    thread_local TReadQueue queue;
    return queue.Read(name.c_str(), buffer, room);
}

#else

std::optional<std::size_t> ReadWholeFileQueued(const std::string&, char*, std::size_t) { return std::nullopt; }

#endif
