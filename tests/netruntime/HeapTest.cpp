/*
 * Checks the min-heap of HeapElem pointers: ordering after removals from the middle, growth of
 * small capacities, refusal of null elements and of elements already held by another heap, and
 * agreement with a multimap over random insert, extract and remove sequences.
 */
#include <gtest/gtest.h>

#include <algorithm>
#include <list>
#include <map>
#include <random>
#include <vector>

#include "netruntime/Heap.h"

namespace {

// Extracts until the heap is empty and returns the keys in that order, ascending for a sound heap;
// each extracted element must report that it belongs to no heap.
std::vector<long long> Drain(Heap& heap) {
  std::vector<long long> keys;
  while (HeapElem* elem = heap.ExtractMin()) {
    EXPECT_EQ(elem->IsMemberOfAnyHeap(), 0);
    keys.push_back(elem->GetValue());
  }
  return keys;
}

}  // namespace

TEST(Heap, RemovingFromTheMiddleKeepsTheOrder) {
  std::vector<HeapElem> elems(7);
  // Once 28 is removed, the remaining keys should come out as 6, 9, 10, 16, 19, 27.
  const long long keys[] = {28, 19, 10, 16, 27, 9, 6};
  Heap heap;
  for (size_t i = 0; i < elems.size(); ++i) {
    elems[i].SetValue(keys[i]);
    heap.Insert(&elems[i]);
  }
  EXPECT_EQ(heap.GetCurHeapSize(), 7u);
  EXPECT_EQ(heap.Remove(&elems[0]), &elems[0]);
  // A second Remove of the same element finds nothing and returns null.
  EXPECT_EQ(heap.Remove(&elems[0]), nullptr);  // not there any more
  EXPECT_EQ(Drain(heap), (std::vector<long long>{6, 9, 10, 16, 19, 27}));
}

TEST(Heap, SmallCapacitiesBecomeTwoAndGrowByDoubling) {
  // Capacities 0 and 1 both become 2; the five inserts then grow it from 2 to 4 to 8.
  Heap zero(0), one(1);
  EXPECT_EQ(zero.GetCapacity(), 2u);
  EXPECT_EQ(one.GetCapacity(), 2u);
  std::vector<HeapElem> elems(5);
  for (size_t i = 0; i < elems.size(); ++i) {
    elems[i].SetValue(static_cast<long long>(5 - i));
    one.Insert(&elems[i]);
  }
  EXPECT_EQ(one.GetCapacity(), 8u);
  EXPECT_EQ(one.PeekMin()->GetValue(), 1);
  EXPECT_EQ(Drain(one), (std::vector<long long>{1, 2, 3, 4, 5}));
  EXPECT_EQ(one.ExtractMin(), nullptr);
  EXPECT_EQ(one.PeekMin(), nullptr);
}

TEST(Heap, NullAndForeignElementsAreRefused) {
  Heap first, second;
  HeapElem elem;
  first.Insert(nullptr);
  first.Insert(&elem);
  EXPECT_EQ(elem.IsMemberOfAnyHeap(), 1);
  // elem is already in first, so second refuses it and stays empty.
  second.Insert(&elem);  // an element lives in one heap at a time
  EXPECT_EQ(second.GetCurHeapSize(), 0u);
  EXPECT_EQ(second.Remove(&elem), nullptr);
  EXPECT_EQ(first.Remove(&elem), &elem);
  EXPECT_EQ(second.Remove(nullptr), nullptr);
}

TEST(Heap, MatchesAReferenceContainerOnRandomSequences) {
  // A fixed seed makes every run repeat the same sequence.
  std::mt19937 random(20261214);
  for (int round = 0; round < 50; ++round) {
    // Starting capacities of 0 to 3 exercise the small-capacity rounding and repeated growth.
    Heap heap(static_cast<unsigned>(random() % 4));
    // A list keeps each element's address fixed while more are added, which the heap and the
    // reference both rely on.
    std::list<HeapElem> storage;
    std::multimap<long long, HeapElem*> reference;
    for (int step = 0; step < 400; ++step) {
      unsigned action = random() % 10;
      // Inserts half the time, or whenever the heap is empty; otherwise extracts 30% and removes
      // 20% of the time.
      if (action < 5 || reference.empty()) {
        storage.emplace_back(&storage);
        HeapElem* elem = &storage.back();
        // Few distinct keys, negative ones included, so ties are common.
        elem->SetValue(static_cast<long long>(random() % 41) - 20);
        heap.Insert(elem);
        reference.emplace(elem->GetValue(), elem);
      } else if (action < 8) {
        HeapElem* min = heap.ExtractMin();
        ASSERT_NE(min, nullptr);
        EXPECT_EQ(min->GetValue(), reference.begin()->first);
        // With duplicate keys common, the exact extracted element is looked up among entries with
        // equal keys.
        auto range = reference.equal_range(min->GetValue());
        auto found = std::find_if(range.first, range.second,
                                  [min](const auto& e) { return e.second == min; });
        ASSERT_NE(found, range.second);
        reference.erase(found);
      } else {
        auto victim = reference.begin();
        std::advance(victim, random() % reference.size());
        EXPECT_EQ(heap.Remove(victim->second), victim->second);
        reference.erase(victim);
      }
      // Size and minimum are compared after every step, so a broken sift shows up at the step that
      // caused it.
      ASSERT_EQ(heap.GetCurHeapSize(), reference.size());
      if (!reference.empty()) {
        ASSERT_EQ(heap.PeekMin()->GetValue(), reference.begin()->first);
      }
    }
    std::vector<long long> expected;
    for (const auto& entry : reference) expected.push_back(entry.first);
    EXPECT_EQ(Drain(heap), expected);
  }
}
