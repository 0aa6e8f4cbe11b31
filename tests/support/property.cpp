#include "support/property.h"

#include <QByteArray>
#include <QDateTime>

#include <algorithm>
#include <cstdio>
#include <random>

namespace testsupport {

PropertyCases::PropertyCases(const char* Test, std::uint32_t GateSeed) : m_seed(GateSeed)
{
    m_whole = qgetenv("VLM_PROPERTY") == "whole";
    if (!m_whole)
        return;
    bool given = false;
    const std::uint32_t seed = qEnvironmentVariable("VLM_PROPERTY_SEED").toUInt(&given);
    m_seed = given ? seed : std::uint32_t(QDateTime::currentMSecsSinceEpoch() % 1000000000);
    // Before the first case, so that a run that ends in an abort still names its seed.
    std::printf("%s: every case, seed %u (VLM_PROPERTY=whole VLM_PROPERTY_SEED=%u runs it again)\n", Test, m_seed,
                m_seed);
    std::fflush(stdout);
}

std::vector<std::size_t> PropertyCases::Take(std::size_t Total, std::size_t Share) const
{
    std::vector<std::size_t> index(Total);
    for (std::size_t i = 0; i < Total; ++i)
        index[i] = i;
    if (m_whole || Share >= Total)
        return index;
    // A partial Fisher-Yates shuffle: mt19937's draws are the same on every platform.
    std::mt19937 rng(m_seed);
    for (std::size_t i = 0; i < Share; ++i)
        std::swap(index[i], index[i + std::size_t(rng() % (Total - i))]);
    index.resize(Share);
    std::sort(index.begin(), index.end());
    return index;
}

std::vector<std::uint32_t> PropertyCases::Seeds(std::uint32_t Total, std::uint32_t Share) const
{
    std::vector<std::uint32_t> out;
    if (m_whole) {
        for (std::uint32_t i = 1; i <= Total; ++i)
            out.push_back(m_seed + i);
        return out;
    }
    for (const std::size_t i : Take(Total, Share))
        out.push_back(std::uint32_t(i) + 1);
    return out;
}

}  // namespace testsupport
