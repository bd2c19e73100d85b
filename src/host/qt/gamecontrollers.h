#pragma once

#include <QObject>
#include <QString>

#include <SDL_events.h>

#include <map>

class QTimer;

// Game controllers through SDL's game-controller API, plugged in and out at any time. The
// GUI thread looks for SDL's events on a timer: slowly while no controller is there (to see
// one arrive), often while one is. Buttons come out as SDL's controller buttons; the left
// stick comes out as the d-pad's buttons.
class GameControllers : public QObject {
    Q_OBJECT
public:
    static constexpr int restIntervalMs = 500;
    static constexpr int activeIntervalMs = 8;
    // The stick's travel (of 32767) that presses a direction, and where it lets go again.
    static constexpr int pressAt = 16000;
    static constexpr int releaseAt = 8000;

    // With start false nothing is opened (the mapping can still be fed events).
    explicit GameControllers(QObject* parent, bool start = true);
    ~GameControllers() override;
    GameControllers(const GameControllers&) = delete;
    GameControllers& operator=(const GameControllers&) = delete;

    // Takes one SDL event: controllers added and removed, buttons, the left stick.
    void handle(const SDL_Event& event);
    // Reads SDL's events now.
    void poll();
    int count() const { return static_cast<int>(open.size()); }
    bool isActive() const { return started; }
    // Why SDL could not look for controllers (empty when it can).
    const QString& problem() const { return why; }
    int pollInterval() const;

Q_SIGNALS:
    // A controller button (SDL_GameControllerButton) went down or up.
    void button(int controllerButton, bool down);
    void connected(const QString& name);
    void disconnected(const QString& name);

private:
    struct Pad {
        void* controller = nullptr; // SDL_GameController, closed with the pad
        QString name;
        unsigned held = 0; // controller buttons down, as bits
        int stickX = 0;    // -1, 0, 1: the direction the stick presses
        int stickY = 0;
    };
    void press(Pad& pad, int controllerButton, bool down);
    void stick(Pad& pad, int& along, int value, int negative, int positive);
    void close(int instance);
    void adjustTimer();

    bool started = false;
    QString why;
    QTimer* timer = nullptr;
    std::map<int, Pad> open; // by SDL joystick instance id
};
