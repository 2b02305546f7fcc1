// The media benchmark's peer: the least a program does to decode an audio
// file with FFmpeg's own decoders and hand out what the navigator hands out,
// 16-bit stereo at the file's rate. `minimal_decode DECODER FILE` (mp3float,
// wmav2): the demuxer, the named decoder, one resampler to S16 stereo, and
// nothing written anywhere. Exit status 0 when the whole file decoded.
extern "C" {
#include <libavcodec/avcodec.h>
#include <libavformat/avformat.h>
#include <libswresample/swresample.h>
}

#include <cstdio>
#include <vector>

int main(int argc, char** argv) {
    if (argc != 3) {
        std::fprintf(stderr, "usage: minimal_decode DECODER FILE\n");
        return 2;
    }
    av_log_set_level(AV_LOG_ERROR);
    AVFormatContext* format = nullptr;
    if (avformat_open_input(&format, argv[2], nullptr, nullptr) < 0 || avformat_find_stream_info(format, nullptr) < 0)
        return 1;
    const int index = av_find_best_stream(format, AVMEDIA_TYPE_AUDIO, -1, -1, nullptr, 0);
    const AVCodec* codec = avcodec_find_decoder_by_name(argv[1]);
    if (index < 0 || !codec) return 1;
    AVCodecContext* decoder = avcodec_alloc_context3(codec);
    if (avcodec_parameters_to_context(decoder, format->streams[index]->codecpar) < 0 ||
        avcodec_open2(decoder, codec, nullptr) < 0)
        return 1;
    SwrContext* resample = nullptr;
    AVChannelLayout stereo = AV_CHANNEL_LAYOUT_STEREO;
    if (swr_alloc_set_opts2(&resample, &stereo, AV_SAMPLE_FMT_S16, decoder->sample_rate, &decoder->ch_layout,
                            decoder->sample_fmt, decoder->sample_rate, 0, nullptr) < 0 ||
        swr_init(resample) < 0)
        return 1;
    AVPacket* packet = av_packet_alloc();
    AVFrame* frame = av_frame_alloc();
    std::vector<uint8_t> out;
    long long samples = 0;
    auto drain = [&] {
        while (avcodec_receive_frame(decoder, frame) == 0) {
            out.resize((size_t)frame->nb_samples * 4);
            uint8_t* planes[1] = {out.data()};
            const int got = swr_convert(resample, planes, frame->nb_samples, (const uint8_t**)frame->extended_data,
                                        frame->nb_samples);
            if (got > 0) samples += got;
        }
    };
    while (av_read_frame(format, packet) >= 0) {
        if (packet->stream_index == index && avcodec_send_packet(decoder, packet) == 0) drain();
        av_packet_unref(packet);
    }
    avcodec_send_packet(decoder, nullptr);
    drain();
    av_frame_free(&frame);
    av_packet_free(&packet);
    swr_free(&resample);
    avcodec_free_context(&decoder);
    avformat_close_input(&format);
    return samples > 0 ? 0 : 1;
}
