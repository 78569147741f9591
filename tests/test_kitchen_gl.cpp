// The rat's head pose lives in its GL position buffer: the close-up re-poses
// it every frame from the bone's rest data, and the later shots draw it as the
// close-up left it. Checked on a four-position stand-in for the rat with a
// real context (run under scripts/harness.sh).
#include <cmath>
#include <cstring>

#include <gtest/gtest.h>

#include "kit_gl_fixture.h"
#include "matrix.h"
#include "quillox.h"
#include "quillox_kitchen.h"

namespace {

class KitchenPose : public KitGL {
protected:
    void SetUp() override
    {
        KitGL::SetUp();
        VertexCoord v[4] = {{0, 0.1f, 0.03f}, {0.01f, 0.09f, 0.05f}, {0, 0.02f, 0.03f}, {0, -0.1f, 0.03f}};
        Index f[2] = {};
        const unsigned tri[2][3] = {{1, 2, 3}, {2, 3, 4}};
        for (int i = 0; i < 2; i++)
            for (int c = 0; c < 3; c++)
                f[i].vertices[c] = tri[i][c];
        mesh = buildMesh(f, 2, v, 4, nullptr, 0, nullptr, 0);
        ASSERT_NE(mesh, nullptr);
        createOpenGLBinding(mesh);
        memcpy(rest, mesh->vertices, sizeof rest);
        // head fully, the next one part way, the neck stays; the body is not listed
        bone = createBone(0, 0, 0, 0, 0, 0);
        addVertex(bone, {0, 0, 0, 1.0f, 0});
        addVertex(bone, {0, 0, 0, -0.5f, 1});
        addVertex(bone, {0, 0, 0, -0.9f, 2});
        fillBoneVertex(bone, mesh->vertices);
        rat = kitchen = walls = mesh;
        kitchen_shader = rat_shader = 0;
        translate(perspectivematrix, 0, 0, 0);
    }

    void TearDown() override
    {
        rat = kitchen = walls = nullptr;
        deleteBone(bone);
        bone = nullptr;
        freeMesh3D(mesh);
    }

    // The pose the close-up should leave at time t, worked out on a copy of the rest positions.
    void expectedPose(double t, float *out)
    {
        memcpy(out, rest, sizeof rest);
        float rx, rz, m[16];
        ratHeadAngles(t, &rx, &rz);
        rotate(m, rx, 0, rz);
        recalculateVertex(bone, out, m);
    }

    void bufferPositions(float *out)
    {
        glBindBuffer(GL_ARRAY_BUFFER, mesh->vbo[0]);
        glGetBufferSubData(GL_ARRAY_BUFFER, 0, sizeof rest, out);
    }

    Mesh3D *mesh = nullptr;
    float rest[12];
};

TEST_F(KitchenPose, CloseUpPosesFromRestAndLaterShotsKeepThePose)
{
    const double t1 = 0.7, t2 = 4.1;
    float pose1[12], pose2[12], got[12];
    expectedPose(t1, pose1);
    expectedPose(t2, pose2);
    // the two poses must differ visibly at the head for the check to mean anything
    ASSERT_GT(std::fabs(pose1[0] - pose2[0]) + std::fabs(pose1[2] - pose2[2]), 1e-3f);

    kitchen_ratview(t1);
    bufferPositions(got);
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(got[i], pose1[i]) << "element " << i;

    // a second frame starts again from the rest data, it does not add up
    kitchen_ratview(t2);
    bufferPositions(got);
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(got[i], pose2[i]) << "element " << i;
    // the position no bone entry names is untouched
    for (int i = 9; i < 12; i++)
        EXPECT_EQ(got[i], rest[i]);

    kitchen_lampblink2(0.4);
    kitchen_in_green1(3.0);
    kitchen_in_green2(5.0);
    bufferPositions(got);
    for (int i = 0; i < 12; i++)
        EXPECT_FLOAT_EQ(got[i], pose2[i]) << "element " << i;
}

}  // namespace
