// What the benchmarks share: a figure is a subject and its baseline, timed
// side by side in the same run, round by round; it is printed as the ratio of
// the two with its minimum, median and maximum over the rounds. Nothing here
// judges a time: the figures are for reading.
#pragma once

#include <chrono>
#include <string>
#include <vector>

// The rounds asked for with "--rounds N", or the default.
int RoundsFromArguments(int argc, char** argv, int defaultRounds);

struct Figure {
    std::string name;      // what the subject does
    std::string baseline;  // what it is set against
    double target = 0;     // the ratio aimed at; 0 for none
    // Seconds, one entry per round; a round that failed leaves none.
    std::vector<double> subject;
    std::vector<double> base;

    // Records a round; false, recording nothing, when a side failed (a time
    // that is not positive).
    bool Add(double subjectSeconds, double baseSeconds)
    {
        if (subjectSeconds <= 0 || baseSeconds <= 0) {
            return false;
        }
        subject.push_back(subjectSeconds);
        base.push_back(baseSeconds);
        return true;
    }
};

// Measures each side once unrecorded, to warm what they share, then each
// round both in turn, the one going first alternating, so that neither side
// always finds the caches as the other left them; keep(round, subject, base)
// takes each round's two measurements.
template <typename Subject, typename Baseline, typename Keep>
void MeasureInTurn(int rounds, Subject subject, Baseline baseline, Keep keep)
{
    subject();
    baseline();
    for (int round = 0; round < rounds; ++round) {
        if (round % 2 == 0) {
            const auto first = subject();
            keep(round, first, baseline());
        } else {
            const auto first = baseline();
            keep(round, subject(), first);
        }
    }
}

// The same for a subject and two baselines: round by round the three run in
// each of their six orders in turn, so that each goes first, and after each
// of the others, equally often; keep(round, subject, base, other) takes each
// round's three measurements.
template <typename Subject, typename Baseline, typename Other, typename Keep>
void MeasureInTurn(int rounds, Subject subject, Baseline baseline, Other other, Keep keep)
{
    constexpr int kOrders[6][3] = {{0, 1, 2}, {1, 2, 0}, {2, 0, 1}, {0, 2, 1}, {2, 1, 0}, {1, 0, 2}};
    subject();
    baseline();
    other();
    for (int round = 0; round < rounds; ++round) {
        decltype(subject()) ofSubject{};
        decltype(baseline()) ofBaseline{};
        decltype(other()) ofOther{};
        for (const int side : kOrders[round % 6]) {
            if (side == 0) {
                ofSubject = subject();
            } else if (side == 1) {
                ofBaseline = baseline();
            } else {
                ofOther = other();
            }
        }
        keep(round, ofSubject, ofBaseline, ofOther);
    }
}

// Prints the figure's line. False, with a line that says so, when it has no
// round or its two sides differ in rounds.
bool PrintFigure(const Figure& figure);

// Seconds since the start, on the steady clock.
class Stopwatch {
public:
    Stopwatch() : start_(std::chrono::steady_clock::now()) {}
    double Seconds() const { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start_).count(); }

private:
    std::chrono::steady_clock::time_point start_;
};
