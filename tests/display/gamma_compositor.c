// A Wayland compositor of the tests' own, built on wlroots: outputs whose
// gamma ramps have the size given on the command line, served by wlroots'
// own gamma-control manager, and every table the outputs are given printed
// on standard output, one line each:
//
//   socket wayland-0            (first: the socket clients connect to)
//   FAKE-1: r0 .. rN-1 g0 .. gN-1 b0 .. bN-1
//   FAKE-1:                     (an empty table: the ramp was dropped)
//
// Usage: gamma_compositor [--without-gamma-control] SIZE [OUTPUTS].
// SIGUSR1 adds an output, SIGUSR2 removes the newest, SIGTERM ends it. The
// outputs draw nothing: wlroots needs no renderer to pass gamma tables on.
#include <signal.h>
#include <stdio.h>
#include <stdlib.h>
#include <string.h>
#include <wayland-server-core.h>
#include <wlr/backend/headless.h>
#include <wlr/interfaces/wlr_output.h>
#include <wlr/types/wlr_gamma_control_v1.h>
#include <wlr/types/wlr_output.h>
#include <wlr/util/log.h>

struct fake_output {
    struct wlr_output output;
    struct wl_listener frame;
    struct wl_list link;
};

static size_t gamma_size;
static struct wl_display* display;
static struct wlr_backend* backend;
static struct wl_list outputs; // fake_output.link, the newest first
static int next_number = 1;

static void print_table(const struct wlr_output* output)
{
    printf("%s:", output->name);
    const size_t n = output->pending.gamma_lut_size;
    for (size_t i = 0; i < 3 * n; ++i)
        printf(" %u", (unsigned)output->pending.gamma_lut[i]);
    printf("\n");
    fflush(stdout);
}

static bool output_commit(struct wlr_output* output)
{
    if (output->pending.committed & WLR_OUTPUT_STATE_GAMMA_LUT)
        print_table(output);
    return true;
}

static size_t output_gamma_size(struct wlr_output* output)
{
    (void)output;
    return gamma_size;
}

static void output_destroy(struct wlr_output* output)
{
    struct fake_output* fake = wl_container_of(output, fake, output);
    wl_list_remove(&fake->frame.link);
    wl_list_remove(&fake->link);
    free(fake);
}

static const struct wlr_output_impl output_impl = {
    .commit = output_commit,
    .get_gamma_size = output_gamma_size,
    .destroy = output_destroy,
};

// wlroots applies a new table at the output's next commit, and asks for
// one through a frame event.
static void handle_frame(struct wl_listener* listener, void* data)
{
    (void)listener;
    wlr_output_commit(data);
}

static void add_output(void)
{
    struct fake_output* fake = calloc(1, sizeof *fake);
    if (!fake)
        abort();
    wlr_output_init(&fake->output, backend, &output_impl, display);
    char name[32];
    snprintf(name, sizeof name, "FAKE-%d", next_number++);
    wlr_output_set_name(&fake->output, name);
    wlr_output_set_description(&fake->output, "a gamma ramp of the tests' own");
    wlr_output_update_custom_mode(&fake->output, 640, 480, 60000);
    wlr_output_update_enabled(&fake->output, true);
    fake->frame.notify = handle_frame;
    wl_signal_add(&fake->output.events.frame, &fake->frame);
    wl_list_insert(&outputs, &fake->link);
    wlr_output_create_global(&fake->output);
}

static int handle_signal(int number, void* data)
{
    (void)data;
    if (number == SIGUSR1) {
        add_output();
    } else if (number == SIGUSR2) {
        if (!wl_list_empty(&outputs)) {
            struct fake_output* newest = wl_container_of(outputs.next, newest, link);
            wlr_output_destroy(&newest->output);
        }
    } else {
        wl_display_terminate(display);
    }
    return 0;
}

int main(int argc, char** argv)
{
    const bool with_gamma_control = argc < 2 || strcmp(argv[1], "--without-gamma-control") != 0;
    if (!with_gamma_control) {
        --argc;
        ++argv;
    }
    if (argc < 2 || argc > 3) {
        fprintf(stderr, "usage: gamma_compositor [--without-gamma-control] SIZE [OUTPUTS]\n");
        return 2;
    }
    gamma_size = strtoul(argv[1], NULL, 10);
    const int count = argc == 3 ? atoi(argv[2]) : 1;
    wlr_log_init(WLR_ERROR, NULL);
    wl_list_init(&outputs);

    display = wl_display_create();
    backend = display ? wlr_headless_backend_create(display) : NULL;
    if (!backend || (with_gamma_control && !wlr_gamma_control_manager_v1_create(display)))
        return 1;
    struct wl_event_loop* loop = wl_display_get_event_loop(display);
    const int numbers[] = {SIGTERM, SIGINT, SIGUSR1, SIGUSR2};
    for (size_t k = 0; k < sizeof numbers / sizeof numbers[0]; ++k)
        wl_event_loop_add_signal(loop, numbers[k], handle_signal, NULL);
    for (int k = 0; k < count; ++k)
        add_output();
    const char* socket = wl_display_add_socket_auto(display);
    if (!socket)
        return 1;
    printf("socket %s\n", socket);
    fflush(stdout);
    wl_display_run(display);
    wl_display_destroy_clients(display);
    wl_display_destroy(display);
    return 0;
}
