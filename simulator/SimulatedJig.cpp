/*
 * Computes what a receiver reads by solving the jig as a network of resistors. join() and cut()
 * edit a symmetric matrix of conductances; reading() takes the stuck relays out of the circuit
 * with seen(), lets solve() find the line potentials and the drive current, then picks the value
 * the receiver is wired to. Nothing is kept between readings, so a change to the jig counts from
 * the next reading on. NaN marks a line without a potential until reading() turns it into 0.
 */
#include "SimulatedJig.h"

#include "SimulatedCircuit.h"

#include <cmath>
#include <limits>
#include <vector>

namespace {

constexpr quint8 OutputCurrentReceiver = 4;
constexpr double NaN = std::numeric_limits<double>::quiet_NaN();

bool validLine(int line)
{
    return line >= 0 && line < SimulatedJig::Lines;
}

// Solves m x = b in place by elimination with partial pivoting; m is
// regular whenever every unknown line reaches a driven one.
std::vector<double> solved(std::vector<std::vector<double>> m, std::vector<double> b)
{
    const size_t n = b.size();
    for (size_t column = 0; column < n; ++column) {
        // The largest entry left in the column becomes the pivot, so that no factor exceeds 1 in
        // magnitude and rounding errors stay small.
        size_t pivot = column;
        for (size_t row = column + 1; row < n; ++row) {
            if (std::fabs(m[row][column]) > std::fabs(m[pivot][column]))
                pivot = row;
        }
        std::swap(m[column], m[pivot]);
        std::swap(b[column], b[pivot]);
        for (size_t row = column + 1; row < n; ++row) {
            const double factor = m[row][column] / m[column][column];
            if (factor == 0.0)
                continue;
            for (size_t k = column; k < n; ++k)
                m[row][k] -= factor * m[column][k];
            b[row] -= factor * b[column];
        }
    }
    std::vector<double> x(n, 0.0);
    // Back substitution from the last row up: each x[k] with k > row is known by then. The
    // condition tests before it decrements, so the unsigned index ends cleanly after row 0, and an
    // empty system gives an empty result.
    for (size_t row = n; row-- > 0;) {
        double sum = b[row];
        for (size_t k = row + 1; k < n; ++k)
            sum -= m[row][k] * x[k];
        x[row] = sum / m[row][row];
    }
    return x;
}

} // namespace

void SimulatedJig::join(quint8 first, quint8 second, double ohms)
{
    // Written as !(ohms > 0.0) so that NaN is refused along with zero and negative values.
    if (!validLine(first) || !validLine(second) || first == second || !(ohms > 0.0))
        return;
    // Parallel resistances add up as conductances: 1000 ohm joined by 4000 ohm gives 0.001 +
    // 0.00025 = 0.00125 S, which is 800 ohm.
    const double siemens = 1.0 / ohms;
    m_conductances[first][second] += siemens;
    m_conductances[second][first] += siemens;
}

void SimulatedJig::cut(quint8 line)
{
    if (!validLine(line))
        return;
    // Row and column are cleared together because solve() relies on the matrix being symmetric. A
    // later join() can connect the line again.
    for (int other = 0; other < Lines; ++other) {
        m_conductances[line][size_t(other)] = 0.0;
        m_conductances[size_t(other)][line] = 0.0;
    }
}

void SimulatedJig::setStuckOpen(int row, quint8 relay)
{
    if (row >= 0 && row < SimulatedCircuit::Rows)
        m_stuckOpen[size_t(row)].insert(relay);
}

void SimulatedJig::setGain(quint8 receiver, double gain)
{
    m_gains.insert(receiver, gain);
}

SimulatedCircuit SimulatedJig::seen(const SimulatedCircuit& circuit) const
{
    SimulatedCircuit seen = circuit;
    // The relay goes before the lowest and highest are looked up, so the terminal moves to the
    // next closed relay: with 19 and 20 on a row and 20 stuck, both ends fall on 19 and their
    // difference is 0.
    for (size_t row = 0; row < seen.rows.size(); ++row) {
        for (const quint8 relay : m_stuckOpen[row])
            seen.rows[row].removeAll(relay);
    }
    return seen;
}

SimulatedJig::Solution SimulatedJig::solve(const SimulatedCircuit& circuit) const
{
    Solution solution;
    solution.potentials.fill(NaN);
    quint8 a = 0;
    quint8 b = 0;
    // A single relay on row 0 would be both A and B, which drives nothing; the solution then keeps
    // its NaN potentials and zero current.
    if (circuit.output == SimulatedTransmitter::Output::Off || !circuit.lowestRelay(0, a)
        || !circuit.highestRelay(0, b) || a == b || !validLine(a) || !validLine(b))
        return solution;
    // B is the reference at 0 in both directions, so the reversed output only changes the sign at
    // A.
    const double volts = circuit.output == SimulatedTransmitter::Output::AToB ? circuit.outputVoltage
                                                                             : -circuit.outputVoltage;
    solution.driving = true;

    // The lines the drive reaches through the jig; the others float.
    std::array<bool, Lines> reached{};
    // Flood fill from A and B. Floating lines must stay out of the equations, since a group
    // without a driven line would make the matrix singular.
    std::vector<int> pending = {a, b};
    reached[a] = true;
    reached[b] = true;
    while (!pending.empty()) {
        const int line = pending.back();
        pending.pop_back();
        for (int other = 0; other < Lines; ++other) {
            if (!reached[size_t(other)] && m_conductances[size_t(line)][size_t(other)] > 0.0) {
                reached[size_t(other)] = true;
                pending.push_back(other);
            }
        }
    }

    // Kirchhoff's current law at every reached line but A and B.
    std::array<int, Lines> index{};
    index.fill(-1);
    int unknowns = 0;
    for (int line = 0; line < Lines; ++line) {
        if (reached[size_t(line)] && line != a && line != b)
            index[size_t(line)] = unknowns++;
    }
    std::vector<std::vector<double>> m(size_t(unknowns), std::vector<double>(size_t(unknowns), 0.0));
    std::vector<double> rhs(size_t(unknowns), 0.0);
    for (int line = 0; line < Lines; ++line) {
        const int i = index[size_t(line)];
        if (i < 0)
            continue;
        // The sum of g * (phi(line) - phi(other)) is 0. A's known share moves to the right-hand
        // side and B's vanishes at 0. A line with 1 kohm to both A and B gets 0.002 * phi = 0.001
        // * volts, half the drive. A neighbour of a reached line is reached too, so its index is
        // valid here.
        for (int other = 0; other < Lines; ++other) {
            const double g = m_conductances[size_t(line)][size_t(other)];
            if (g == 0.0)
                continue;
            m[size_t(i)][size_t(i)] += g;
            if (other == a)
                rhs[size_t(i)] += g * volts;
            else if (other != b)
                m[size_t(i)][size_t(index[size_t(other)])] -= g;
        }
    }
    const std::vector<double> x = solved(m, rhs);
    for (int line = 0; line < Lines; ++line) {
        if (index[size_t(line)] >= 0)
            solution.potentials[size_t(line)] = x[size_t(index[size_t(line)])];
    }
    solution.potentials[a] = volts;
    solution.potentials[b] = 0.0;

    // A's neighbours were all reached, so no NaN enters the sum. Millivolts times siemens give
    // milliamperes: 250000 mV across 1000 ohm is 250 mA.
    for (int other = 0; other < Lines; ++other) {
        const double g = m_conductances[a][size_t(other)];
        if (g > 0.0)
            solution.milliamperes += g * (volts - solution.potentials[size_t(other)]);
    }
    return solution;
}

double SimulatedJig::reading(quint8 receiver, const SimulatedCircuit& circuit)
{
    const SimulatedCircuit wired = seen(circuit);
    const Solution solution = solve(wired);
    const double gain = m_gains.value(receiver, 1.0);
    // The current needs no terminals, and it is already 0 when nothing drives.
    if (receiver == OutputCurrentReceiver)
        return gain * solution.milliamperes;

    // (row, highest) of the plus and the minus terminal.
    struct Terminals
    {
        int plusRow;
        bool plusHighest;
        int minusRow;
        bool minusHighest;
    };
    Terminals terminals{};
    switch (receiver) {
    case 5: terminals = {1, false, 1, true}; break;
    case 6: terminals = {1, true, 2, false}; break;
    case 7: terminals = {2, false, 2, true}; break;
    default: return 0.0;
    }
    quint8 plus = 0;
    quint8 minus = 0;
    const bool plusFound = terminals.plusHighest ? wired.highestRelay(terminals.plusRow, plus)
                                                 : wired.lowestRelay(terminals.plusRow, plus);
    const bool minusFound = terminals.minusHighest ? wired.highestRelay(terminals.minusRow, minus)
                                                   : wired.lowestRelay(terminals.minusRow, minus);
    if (!plusFound || !minusFound || !validLine(plus) || !validLine(minus))
        return 0.0;
    // One NaN potential makes the difference NaN, which covers both a floating line and a
    // transmitter that is off.
    const double difference = solution.potentials[plus] - solution.potentials[minus];
    return std::isnan(difference) ? 0.0 : gain * difference;
}
