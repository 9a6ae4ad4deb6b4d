/*
 * Times sortFileList on lists of 100 and 999 random names, putting the unsorted list back before
 * each sort.
 */
#include <benchmark/benchmark.h>

#include <random>

#include "picker/fake_picker.h"
#include "picker/sort_file_list.h"

namespace {

using namespace movirak;

void sortNames(benchmark::State& state) {
  testing::FakePicker fake;
  Picker& picker = fake.picker;
  // The fixed seed gives every run the same names.
  std::mt19937 random(1);
  FileList names;
  const int count = static_cast<int>(state.range(0));
  for (int i = 1; i <= count; ++i) {
    std::string name(std::uniform_int_distribution<std::size_t>(1, 8)(random), 'A');
    for (char& c : name) c = static_cast<char>(std::uniform_int_distribution<int>('0', 'Z')(random));
    names[static_cast<std::size_t>(i)] = name;
  }
  for (auto _ : state) {
    // Without this copy later rounds would sort a sorted list; its cost is part of the time
    // measured.
    picker.state.fileList = names;
    picker.state.count = count;
    sortFileList(picker);
    benchmark::DoNotOptimize(picker.state.fileList);
  }
}
BENCHMARK(sortNames)->Arg(100)->Arg(999)->Unit(benchmark::kMillisecond);

}  // namespace
