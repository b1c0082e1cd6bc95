// Seams: the one way a lower layer calls code of a higher one.
//
// Each folder is a static library that links only the layers below it
// (core <- script <- render <- platform <- world <- level <- effects and
// ai <- components; audio rests on script and serves world; app/ sits on
// top of everything; the list is ZINDER_LAYERS in CMakeLists.txt), so a
// lower layer can never call a higher one by name: the program would not
// link.
// When a lower layer needs a service that only a higher layer can give (the
// frame loop building and updating the game, the game loading atlases and
// animations or asking for sounds), it declares an interface class for that
// service. Its virtual functions have bodies: what happens while nothing
// better is installed. The higher layer derives from it, and the program's
// start-up (app/main.cpp, or a test) installs one instance:
//
//     static EngineHooks hooks;        // lives as long as the program
//     seam_install<GameHooks>(&hooks);
//
// and the lower layer calls through it:
//
//     seam<GameHooks>().update_game(ms);
//
// seam<I>() is never null: it is the installed object, or a default-built
// I. Installing null puts the default back. Nothing here owns the installed
// object; it must outlive its use. Install at start-up, before the threads
// that use a seam start.
#pragma once

template <class Interface>
class Seam {
public:
    static Interface& get() { return installed_ ? *installed_ : fallback(); }
    static void install(Interface* service) { installed_ = service; }

private:
    static Interface& fallback() {
        static Interface standard;
        return standard;
    }
    static inline Interface* installed_ = nullptr;
};

template <class Interface>
Interface& seam() {
    return Seam<Interface>::get();
}

template <class Interface>
void seam_install(Interface* service) {
    Seam<Interface>::install(service);
}
