#include "durable_batch.h"

namespace rampolo {

DurableBatch::DurableBatch(const FileOps& ops, std::size_t chunk) : ops_(ops), chunk_(chunk ? chunk : 1) {}

DurableBatch::~DurableBatch()
{
    // Whatever was never finished is given up, not half-committed.
    for (const auto& [tag, staged] : staged_)
        removeFile(staged.temporary);
}

WriteResult DurableBatch::add(const std::filesystem::path& target, std::string_view bytes, std::size_t tag)
{
    StagedFile staged;
    // Where no one flush covers many files, each is flushed as it is written.
    const WriteResult result = stageFile(target, bytes, ops_, !canSyncFileSystem(), staged);
    if (!result)
        return result;
    staged_.emplace_back(tag, std::move(staged));
    if (staged_.size() >= chunk_)
        commitStaged();
    return {};
}

void DurableBatch::commitStaged()
{
    // One sync per file system flushes every staged file at once.
    std::vector<std::pair<std::filesystem::path, int>> synced;
    for (auto& [tag, staged] : staged_) {
        int err = -1;
        for (const auto& [folder, result] : synced)
            if (folder == staged.folder)
                err = result;
        if (err < 0) {
            err = syncFileSystemOf(staged.folder, ops_);
            synced.emplace_back(staged.folder, err);
        }
        WriteResult result;
        if (err != 0) {
            removeFile(staged.temporary);
            result = {WriteError::CouldNotWrite, systemErrorText(err)};
        } else {
            result = replaceWithStaged(staged, ops_);
        }
        if (!result)
            failures_.emplace_back(tag, std::move(result));
    }
    for (const auto& [folder, err] : synced)
        if (err == 0)
            syncFolder(folder);
    staged_.clear();
}

std::vector<std::pair<std::size_t, WriteResult>> DurableBatch::finish()
{
    commitStaged();
    return std::exchange(failures_, {});
}

} // namespace rampolo
