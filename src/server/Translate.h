#pragma once

// Installs the operator's language for every text translated from then on.
class Translate
{
public:
    // 1 Russian, 2 Spanish, any other code English (no catalogue). Replaces
    // the catalogue installed before. May be called from any thread; the
    // installation itself always runs on the application's thread, so a
    // worker that calls it needs that thread to be running its event loop.
    static void translate(unsigned char locale);

private:
    static void replaceTranslator(unsigned char locale);
};
