#pragma once

// How a long property test (generated cases, or a large outside collection of inputs) takes its
// cases. In the test run (the gate) it takes the same fixed share every time, drawn with the
// test's own seed, so that a red run is the change's fault and runs again as it was; the inputs
// that ever found a fault are the test's fixed cases beside that share. Outside the gate,
// VLM_PROPERTY=whole (the `properties` target: `cmake --build build --target properties`) takes
// every case, drawing generated ones from VLM_PROPERTY_SEED or a seed taken from the clock, which
// the test prints before it starts.

#include <cstddef>
#include <cstdint>
#include <vector>

namespace testsupport {

class PropertyCases {
public:
    /// GateSeed draws the gate's share; a whole run prints the seed it runs from, naming Test.
    PropertyCases(const char* Test, std::uint32_t GateSeed);

    bool Whole() const { return m_whole; }
    std::uint32_t Seed() const { return m_seed; }

    /// Which of Total cases run (indexes, rising): every one in a whole run, else Share of them
    /// drawn with the gate's seed (all when Share is not smaller than Total).
    std::vector<std::size_t> Take(std::size_t Total, std::size_t Share) const;

    /// Seeds for a case generator that makes Total cases in a whole run and Share in the gate:
    /// the gate's are drawn from 1..Total with the gate's seed; a whole run's follow its seed
    /// (Seed() + 1 …), so that each whole run tries cases no run tried before.
    std::vector<std::uint32_t> Seeds(std::uint32_t Total, std::uint32_t Share) const;

private:
    bool m_whole = false;
    std::uint32_t m_seed = 0;
};

}  // namespace testsupport
