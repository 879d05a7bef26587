#include "tests/bench/figures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <cstring>

namespace {

double Median(std::vector<double> values)
{
    std::sort(values.begin(), values.end());
    const size_t n = values.size();
    return n % 2 == 1 ? values[n / 2] : (values[n / 2 - 1] + values[n / 2]) / 2;
}

// Milliseconds with three significant digits, or microseconds below 1 ms.
std::string Duration(double seconds)
{
    char text[32];
    const double ms = seconds * 1000;
    const double magnitude = ms < 0 ? -ms : ms;
    if (magnitude >= 100) {
        std::snprintf(text, sizeof text, "%.0f ms", ms);
    } else if (magnitude >= 10) {
        std::snprintf(text, sizeof text, "%.1f ms", ms);
    } else if (magnitude >= 1) {
        std::snprintf(text, sizeof text, "%.2f ms", ms);
    } else {
        std::snprintf(text, sizeof text, "%.0f us", ms * 1000);
    }
    return text;
}

}  // namespace

int RoundsFromArguments(int argc, char** argv, int defaultRounds)
{
    for (int i = 1; i + 1 < argc; ++i) {
        if (std::strcmp(argv[i], "--rounds") == 0) {
            const int rounds = std::atoi(argv[i + 1]);
            return rounds > 0 ? rounds : defaultRounds;
        }
    }
    return defaultRounds;
}

bool PrintFigure(const Figure& figure)
{
    const size_t rounds = figure.subject.size();
    if (rounds == 0 || figure.base.size() != rounds) {
        std::printf("%s against %s: no figure (%zu and %zu rounds measured)\n", figure.name.c_str(),
                    figure.baseline.c_str(), rounds, figure.base.size());
        std::fflush(stdout);
        return false;
    }
    std::vector<double> ratios;
    std::vector<double> differences;
    for (size_t i = 0; i < rounds; ++i) {
        ratios.push_back(figure.subject[i] / figure.base[i]);
        differences.push_back(figure.subject[i] - figure.base[i]);
    }
    const auto [least, most] = std::minmax_element(ratios.begin(), ratios.end());
    const double difference = Median(differences);
    char target[32] = "";
    if (figure.target > 0) {
        std::snprintf(target, sizeof target, ", target <= %.2fx", figure.target);
    }
    std::printf(
        "%s against %s:\n"
        "  ratio %.2fx median (min %.2fx, max %.2fx%s), %zu rounds;"
        " %s against %s, difference %s%s\n",
        figure.name.c_str(), figure.baseline.c_str(), Median(ratios), *least, *most, target, rounds,
        Duration(Median(figure.subject)).c_str(), Duration(Median(figure.base)).c_str(), difference >= 0 ? "+" : "",
        Duration(difference).c_str());
    std::fflush(stdout);
    return true;
}
