// Thumbnail of a 10-second 1280x720 clip at 3 s through the media layer,
// against the ffmpeg command taking the same frame, both measured here; and a
// 20-second clip played through the player to its end, against its length.
#include "media.h"
#include "mediagen.h"
#include "testsupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <functional>
#include <thread>
#include <vector>

namespace {

double medianSeconds(int runs, const std::function<bool()>& work)
{
    std::vector<double> times;
    for (int i = 0; i < runs; ++i) {
        const auto start = std::chrono::steady_clock::now();
        if (!work())
            return -1;
        times.push_back(std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count());
    }
    std::sort(times.begin(), times.end());
    return times[times.size() / 2];
}

bool layerThumbnail(const std::string& clip)
{
    void* info = Info_Create(0xFFFFFFFF);
    const bool ok = Info_Open(info, clip.c_str()) && Info_GetVideoImage(info, 3, 1, 0, 0) != nullptr;
    Info_Release(info);
    return ok;
}

// Plays the clip from start to end state; the wall time over the clip's
// length. A player that stalls is given up after twice the length, with the
// figure reached then.
double playToTheEnd(const std::string& clip, double seconds, int* frames)
{
    std::atomic<int> shown{0};
    void* player = Player_Create(PLAYER_VIDEO | PLAYER_AUDIO);
    Player_SetVideoFrameHandle(player, [](void* user, void*) -> unsigned {
        ++*static_cast<std::atomic<int>*>(user);
        return 1;
    }, &shown);
    if (!Player_Open(player, clip.c_str()) || !Player_Play(player)) {
        Player_Release(player);
        return -1;
    }
    const auto start = std::chrono::steady_clock::now();
    auto wall = [&] { return std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count(); };
    while (!Player_IsCompleted(player) && wall() < 2 * seconds)
        std::this_thread::sleep_for(std::chrono::milliseconds(5));
    const double took = wall();
    Player_Release(player);
    *frames = shown;
    return took / seconds;
}

}  // namespace

int main(int argc, char** argv)
{
    // No sound server: the player's null sink, its clock alone paces the clip.
    setenv("PULSE_SERVER", "unix:/nonexistent", 1);
    QCoreApplication app(argc, argv);
    testsupport::TempDir dir;
    const std::string clip = dir.file("hd.mp4");
    mediagen::VideoSpec spec;
    spec.width = 1280;
    spec.height = 720;
    spec.seconds = 10;
    std::string error;
    if (!mediagen::writeVideoClip(clip, spec, &error)) {
        std::fprintf(stderr, "cannot make the clip: %s\n", error.c_str());
        return 1;
    }
    const std::string command = "ffmpeg -nostdin -v error -y -ss 3 -i '" + clip + "' -frames:v 1 '" + dir.file("ffmpeg.bmp") + "'";
    constexpr int kRuns = 7;
    const double ours = medianSeconds(kRuns, [&] { return layerThumbnail(clip); });
    const double theirs = medianSeconds(kRuns, [&] { return testsupport::runCommand(command) == 0; });
    if (ours < 0 || theirs <= 0) {
        std::fprintf(stderr, "a thumbnail failed (ours %.3f s, ffmpeg %.3f s)\n", ours, theirs);
        return 1;
    }
    std::printf("thumbnail_vs_ffmpeg: %.3f\n", ours / theirs);
    std::fprintf(stderr, "thumbnail: %.1f ms, ffmpeg: %.1f ms\n", ours * 1e3, theirs * 1e3);

    mediagen::VideoSpec clip20;
    clip20.width = 640;
    clip20.height = 360;
    clip20.seconds = 20;
    clip20.numbered = true;
    const std::string long20 = dir.file("long.mp4");
    if (!mediagen::writeVideoClip(long20, clip20, &error)) {
        std::fprintf(stderr, "cannot make the 20 s clip: %s\n", error.c_str());
        return 1;
    }
    int frames = 0;
    const double ratio = playToTheEnd(long20, clip20.seconds, &frames);
    if (ratio < 0) {
        std::fprintf(stderr, "the 20 s clip did not play\n");
        return 1;
    }
    std::printf("play_20s_wall_vs_duration: %.3f\n", ratio);
    std::fprintf(stderr, "play: %d frames shown of %d\n", frames, int(clip20.seconds * clip20.fps));
    return 0;
}
