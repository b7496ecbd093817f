#pragma once

#include <cstddef>
#include <filesystem>
#include <string_view>
#include <utility>
#include <vector>

#include "durable_file.h"

namespace rampolo {

// Many durable writes with the same promise as writeFileDurably for each
// file, at a fraction of the cost: temporary files are written as they come,
// then flushed with one sync of their file system per chunk, then renamed.
// On a real disk a flush per file is a disk round trip each; the measured
// batch figure (docs/measured.md) shows the difference (14.6 x against 1.2 x).
class DurableBatch {
public:
    explicit DurableBatch(const FileOps& ops = systemFileOps(), std::size_t chunk = 256);
    ~DurableBatch();
    DurableBatch(const DurableBatch&) = delete;
    DurableBatch& operator=(const DurableBatch&) = delete;

    // A failure to create or write the temporary file comes back at once;
    // later ones (flush, replace) come from finish(), under the tag.
    WriteResult add(const std::filesystem::path& target, std::string_view bytes, std::size_t tag);
    std::vector<std::pair<std::size_t, WriteResult>> finish();

private:
    void commitStaged();
    const FileOps& ops_;
    std::size_t chunk_;
    std::vector<std::pair<std::size_t, StagedFile>> staged_;
    std::vector<std::pair<std::size_t, WriteResult>> failures_;
};

} // namespace rampolo
