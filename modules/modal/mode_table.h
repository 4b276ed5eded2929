// A small modal model of a vibrating object, sampled at n points with n modes: the shape matrix,
// its inverse, the angular frequencies and the physical mass, damping and stiffness matrices. A
// solver builds one when a module is created; whoever receives it frees it with mode_table_free.
#pragma once

extern "C"
{
    typedef struct t_mode_table t_mode_table;

    struct t_mode_table
    {
        int mode_count;
        double *mass_matrix;
        double *damping_matrix;
        double *stiffness_matrix;
        double *shapes; // row = sample point, column = mode
        double *inverse_shapes;
        double *frequencies; // radians per second, one per column of shapes
        int (*get_point)(t_mode_table *table, double position);
        int (*set_point)(t_mode_table *table, double position, double, double, int value);
        int *point_index;
        float *geometry; // the solver's input constants; geometry[0] is the length
    };

    int mode_table_get_point(t_mode_table *table, double position);
    int mode_table_set_point(t_mode_table *table, double position, double, double, int value);
    void mode_table_free(t_mode_table *table);

    // Solvers; each returns a new table, or null when memory runs out.
    t_mode_table *compute_beam_modes(int n, float length, float stiffness, float mass,
                                     float damping);
    t_mode_table *compute_marimba_modes(int n, float length, float stiffness, float mass,
                                        float damping);
    t_mode_table *compute_string_modes(int n, float length, float tension, float mass,
                                       float damping, float inharmonicity);
    t_mode_table *compute_plate_modes(int requested, float length, float width, float stiffness,
                                      float mass, float damping);
    t_mode_table *compute_membrane_modes(int requested, float length, float width, float tension,
                                         float mass, float damping);
}
