// Partition by the hash's top bits (counted per range of indices, so that each partition
// lists its indices in increasing order), then one table per partition probed by the low bits.
#include "standalone/import/value_classes.h"

#include <algorithm>

#include "standalone/import/mesh_builder.h"

namespace standalone {

void ValueClasses(const Point3* values, std::size_t n, ImportWorkers& workers, std::uint32_t* classes) {
  if (n == 0) return;
  // About 2048 values a partition.
  int bits = 0;
  while (bits < 10 && (n >> (11 + bits)) > 0) ++bits;
  const std::size_t partitions = std::size_t{1} << bits;
  auto partitionOf = [bits](std::size_t hash) {
    return bits == 0 ? std::size_t{0} : hash >> (8 * sizeof(std::size_t) - static_cast<std::size_t>(bits));
  };
  const std::size_t ranges = static_cast<std::size_t>(workers.threads());

  // Count: per range, per partition.
  std::vector<std::uint32_t> count(ranges * partitions, 0);
  workers.ForRanges(n, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
    std::uint32_t* row = count.data() + r * partitions;
    for (std::size_t i = begin; i < end; ++i) ++row[partitionOf(JoinHash(values[i]))];
  });
  // Place: partition by partition, the ranges in order.
  std::vector<std::uint32_t> partitionStart(partitions + 1, 0);
  std::uint32_t at = 0;
  for (std::size_t p = 0; p < partitions; ++p) {
    partitionStart[p] = at;
    for (std::size_t r = 0; r < ranges; ++r) {
      const std::uint32_t c = count[r * partitions + p];
      count[r * partitions + p] = at;
      at += c;
    }
  }
  partitionStart[partitions] = at;
  // Each value's join bits go beside its index, so that joining a partition reads one run
  // of memory.
  struct Entry {
    std::uint32_t bits[3];
    std::uint32_t index;
  };
  const auto entries = UnfilledArray<Entry>(n);
  workers.ForRanges(n, ranges, [&](std::size_t r, std::size_t begin, std::size_t end) {
    std::uint32_t* cursor = count.data() + r * partitions;
    for (std::size_t i = begin; i < end; ++i) {
      const Point3& v = values[i];
      entries[cursor[partitionOf(JoinHash(v))]++] = {{JoinBits(v.x), JoinBits(v.y), JoinBits(v.z)},
                                                     static_cast<std::uint32_t>(i)};
    }
  });
  // Join within each partition.
  workers.Run(partitions, [&](std::size_t p) {
    const Entry* part = entries.get() + partitionStart[p];
    const std::uint32_t here = partitionStart[p + 1] - partitionStart[p];
    std::size_t size = 16;
    while (size < 2 * static_cast<std::size_t>(here)) size *= 2;
    std::vector<std::uint32_t> slots(size, 0);  // entry in the partition + 1; 0 = empty
    const std::size_t mask = size - 1;
    for (std::uint32_t k = 0; k < here; ++k) {
      const Entry& e = part[k];
      std::size_t s = JoinHash((std::uint64_t{e.bits[0]} << 32) | e.bits[1], e.bits[2]) & mask;
      std::uint32_t found = 0;
      while (slots[s] != 0) {
        const Entry& o = part[slots[s] - 1];
        if (o.bits[0] == e.bits[0] && o.bits[1] == e.bits[1] && o.bits[2] == e.bits[2]) {
          found = slots[s];
          break;
        }
        s = (s + 1) & mask;
      }
      if (found == 0) slots[s] = k + 1;
      classes[e.index] = found == 0 ? e.index : part[found - 1].index;
    }
  });
}

}  // namespace standalone
