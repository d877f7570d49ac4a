// Disjoint sets over 0 .. n - 1 (Tarjan's union-find with path halving and union by size),
// for the islands of a layout: nearly linear in the joins and finds for all practical sizes.
#pragma once

#include <cstddef>
#include <utility>
#include <vector>

struct DisjointSets {
  // Both sized n by the caller: parent[i] = i and size[i] = 1 to start with.
  std::vector<int> parent, size;

  // The representative of x's set.
  int Find(int x) {
    while (parent[static_cast<std::size_t>(x)] != x) {
      int& p = parent[static_cast<std::size_t>(x)];
      p = parent[static_cast<std::size_t>(p)];
      x = p;
    }
    return x;
  }
  // Makes the sets of a and b one.
  void Join(int a, int b) {
    a = Find(a);
    b = Find(b);
    if (a == b) return;
    if (size[static_cast<std::size_t>(a)] < size[static_cast<std::size_t>(b)]) std::swap(a, b);
    parent[static_cast<std::size_t>(b)] = a;
    size[static_cast<std::size_t>(a)] += size[static_cast<std::size_t>(b)];
  }
};
