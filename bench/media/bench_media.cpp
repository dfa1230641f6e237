// Thumbnail of a 10-second 1280x720 clip at 3 s through the media layer,
// against the ffmpeg command taking the same frame, both measured here.
#include "media.h"
#include "mediagen.h"
#include "testsupport.h"

#include <QCoreApplication>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <functional>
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

}  // namespace

int main(int argc, char** argv)
{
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
    return 0;
}
