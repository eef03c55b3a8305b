/* A GStreamer RTSP server on 127.0.0.1 for the interop tests: it serves an
 * H.264 elementary stream file at one mount path and prints "PORT <n>" once
 * it listens. Without options everything is at the server's defaults: UDP
 * and TCP offered, the payloader's own packet size, the session pool's own
 * (text) session ids.
 *
 *   rtsp_test_server CLIP.h264 /MOUNT/PATH [OPTION...]
 *
 *   tcp       offer RTP over the RTSP connection only
 *   mtu=N     the payloader's packet size
 *   numeric   numeric session ids
 *   audio     a second stream after the video: a live G.711 A-law tone (a
 *             file there would stall the server's stream now and then
 *             when a client sets up the video alone)
 */
#include <glib.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <stdio.h>
#include <string.h>
#include "common/HelperCommandLine.h"

typedef struct
{
    GstRTSPSessionPool parent;
} NumericPool;

typedef struct
{
    GstRTSPSessionPoolClass parent_class;
} NumericPoolClass;

G_DEFINE_TYPE(NumericPool, numeric_pool, GST_TYPE_RTSP_SESSION_POOL)

static gchar* numeric_pool_create_session_id(GstRTSPSessionPool* pool)
{
    (void)pool;
    return g_strdup_printf("%u", (guint)g_random_int_range(1, G_MAXINT32));
}

static void numeric_pool_class_init(NumericPoolClass* klass)
{
    GST_RTSP_SESSION_POOL_CLASS(klass)->create_session_id = numeric_pool_create_session_id;
}

static void numeric_pool_init(NumericPool* pool)
{
    (void)pool;
}

static const char kUsage[] =
    "usage: rtsp_test_server CLIP.h264 /MOUNT/PATH [tcp] [mtu=N] [numeric] [audio]\n"
    "Serves CLIP.h264 over RTSP on 127.0.0.1 and prints \"PORT <n>\".\n";

int main(int argc, char** argv)
{
    const int command = rvn_helper_command_line(&argc, argv, kUsage, NULL);
    if (command >= 0)
        return command;
    if (argc < 3) {
        fputs(kUsage, stderr);
        return 2;
    }
    gst_init(&argc, &argv);

    gboolean tcp = FALSE, numeric = FALSE, audio = FALSE;
    const char* mtu = NULL;
    for (int i = 3; i < argc; ++i) {
        if (strcmp(argv[i], "tcp") == 0)
            tcp = TRUE;
        else if (strcmp(argv[i], "numeric") == 0)
            numeric = TRUE;
        else if (strcmp(argv[i], "audio") == 0)
            audio = TRUE;
        else if (strncmp(argv[i], "mtu=", 4) == 0)
            mtu = argv[i] + 4;
        else {
            fprintf(stderr, "rtsp_test_server: unknown option %s\n", argv[i]);
            return 2;
        }
    }

    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, "0");
    if (numeric) {
        GstRTSPSessionPool* pool = g_object_new(numeric_pool_get_type(), NULL);
        gst_rtsp_server_set_session_pool(server, pool);
        g_object_unref(pool);
    }

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    gchar* mtuProperty = mtu ? g_strdup_printf(" mtu=%s", mtu) : g_strdup("");
    const char* audioBranch =
        audio ? "audiotestsrc is-live=true ! audioconvert ! alawenc ! rtppcmapay name=pay1 " : "";
    gchar* launch = g_strdup_printf("( filesrc location=\"%s\" ! h264parse ! rtph264pay name=pay0 pt=96 "
                                    "config-interval=1%s %s)",
                                    argv[1], mtuProperty, audioBranch);
    gst_rtsp_media_factory_set_launch(factory, launch);
    if (tcp)
        gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    g_free(launch);
    g_free(mtuProperty);
    GstRTSPMountPoints* mounts = gst_rtsp_server_get_mount_points(server);
    gst_rtsp_mount_points_add_factory(mounts, argv[2], factory);
    g_object_unref(mounts);

    if (gst_rtsp_server_attach(server, NULL) == 0) {
        fprintf(stderr, "rtsp_test_server: cannot listen\n");
        return 1;
    }
    printf("PORT %d\n", gst_rtsp_server_get_bound_port(server));
    fflush(stdout);

    GMainLoop* loop = g_main_loop_new(NULL, FALSE);
    g_main_loop_run(loop);
    return 0;
}
