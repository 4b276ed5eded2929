// Blocks of zero-filled memory that a worker thread brings in before the audio thread writes
// them, so that a module that starts to play takes no page fault for each page it reaches. The
// owner lists its block once it is reserved and unlists it before it frees it; anyone, the audio
// thread included, may then ask for it to be brought in, and a worker serves the requests.
#pragma once

#include <atomic>
#include <stddef.h>

// All zeros is a record not listed, so one may live in a record from calloc; in a class, give it
// {} to start from zeros.
typedef struct t_page_prefault
{
    void *block;
    size_t bytes;
    std::atomic<bool> requested;
    t_page_prefault *previous; // the list of blocks, under its lock
    t_page_prefault *next;
    bool listed;
} t_page_prefault;

// Lists a block of `bytes` (null or 0: nothing to bring in); takes the list's lock, so it is for
// creation, never the audio thread. A listed record is unlisted first.
void page_prefault_list(t_page_prefault *p, void *block, size_t bytes);
// Unlists it, waiting while a worker brings it in: once this returns, no worker touches the
// block, which may then be freed. A record never listed is ignored.
void page_prefault_unlist(t_page_prefault *p);
// Asks for the block to be brought in: two atomic stores, no lock, fit for the audio thread.
// Requests made before a worker serves them are served once.
void page_prefault_request(t_page_prefault *p);
// A worker's step: every requested block is brought into memory, writable, without a byte of it
// changing, so the owner may write it meanwhile. Skipped while another thread holds the list
// (the requests wait for the next step). Where the system refuses (a kernel without
// MADV_POPULATE_WRITE, or no memory to spare) the block is left as it was and its pages come in
// as they are first written. Answers how many blocks it brought in.
int page_prefault_serve(void);
