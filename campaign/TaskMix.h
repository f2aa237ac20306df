#pragma once

#include <QString>
#include <QtGlobal>

#include <memory>
#include <random>

class SettingsTask;
class Task;

// Tasks of every kind the server carries out (the initialisation aside: it
// runs the controller's shell commands), drawn at random but mostly valid,
// with small sample counts so that each takes little time.
namespace TaskMix {

enum class Kind { Eri, Sp, Resistance, Hidden, Settings, Hubs, Find, Sensors, Command, Lab };

constexpr int KindCount = 10;

QString nameOf(Kind kind);
Kind kindAt(int index);

// One task of the kind; about one in twenty is one its thread refuses.
std::unique_ptr<Task> make(Kind kind, quint32 identifier, std::mt19937& random);

// The process-wide settings every task of a run starts from, so that a task
// does the same whatever ran before it (a settings task changes them).
void restoreSettings();
// The same settings as a task, for a server in another process.
std::unique_ptr<SettingsTask> restoringSettings(quint32 identifier);

// An initialisation that writes nothing to the memory card (no reset, no
// assigned factors): it installs the language and reads the receivers'
// factors. Languages 0 (English), 1 and 2.
std::unique_ptr<Task> initialization(quint32 identifier, quint8 locale);

// A uniformly drawn integer of [low, high].
int draw(std::mt19937& random, int low, int high);
// True with the probability.
bool chance(std::mt19937& random, double probability);

} // namespace TaskMix
