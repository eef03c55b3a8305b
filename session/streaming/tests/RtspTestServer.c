/* A GStreamer RTSP server on 127.0.0.1 for the interop test: it serves an
 * H.264 elementary stream file at one mount path, with a session pool that
 * issues numeric session ids, and prints "PORT <n>" once it listens.
 *
 *   rtsp_test_server CLIP.h264 /MOUNT/PATH [tcp|any [MTU]]
 *
 * "tcp" offers RTP over the RTSP connection only; MTU sets the payloader's
 * packet size.
 */
#include <glib.h>
#include <gst/gst.h>
#include <gst/rtsp-server/rtsp-server.h>
#include <stdio.h>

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

int main(int argc, char** argv)
{
    if (argc < 3 || argc > 5) {
        fprintf(stderr, "usage: %s CLIP.h264 /MOUNT/PATH [tcp|any [MTU]]\n", argv[0]);
        return 2;
    }
    gst_init(&argc, &argv);

    GstRTSPServer* server = gst_rtsp_server_new();
    gst_rtsp_server_set_address(server, "127.0.0.1");
    gst_rtsp_server_set_service(server, "0");
    GstRTSPSessionPool* pool = g_object_new(numeric_pool_get_type(), NULL);
    gst_rtsp_server_set_session_pool(server, pool);
    g_object_unref(pool);

    GstRTSPMediaFactory* factory = gst_rtsp_media_factory_new();
    const char* mtu = argc > 4 ? argv[4] : "1400";
    gchar* launch = g_strdup_printf("( filesrc location=\"%s\" ! h264parse ! rtph264pay name=pay0 pt=96 "
                                    "config-interval=1 mtu=%s )",
                                    argv[1], mtu);
    gst_rtsp_media_factory_set_launch(factory, launch);
    if (argc > 3 && g_strcmp0(argv[3], "tcp") == 0)
        gst_rtsp_media_factory_set_protocols(factory, GST_RTSP_LOWER_TRANS_TCP);
    g_free(launch);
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
